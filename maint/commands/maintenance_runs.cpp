// Prunes and compactions of the command line: the screens' own maintenance
// code, run unattended (maint/commands/unattended_console.h), so that a run
// here leaves exactly the files that the same run through the screens
// leaves. Its boxes become lines on standard error; whether a failed run
// changed anything is told by the journal it left.
#include "maint/commands/maintenance_runs.h"

#include "maint/commands/command_line.h"
#include "maint/commands/json.h"
#include "maint/commands/unattended_console.h"
#include "maint/file_maintenance.h"
#include "maint/maintenance_texts.h"
#include "maint/message_maintenance.h"
#include "maint/recovery.h"
#include "maint/user_records.h"
#include "platform/file.h"
#include "platform/home.h"
#include "store/file_board_store.h"
#include "store/format.h"
#include "store/maintenance_journal.h"
#include "store/message_board_store.h"
#include "store/message_header.h"

namespace maint::commands {

namespace {

constexpr const char* kRemoved = "%s: %d 個のメッセージを削除しました";
constexpr const char* kWouldRemove = "%s: %d 個のメッセージを削除します (%d番～%d番)";
constexpr const char* kKept = "%s: 残りは %d番～%d番 の %d個です";
constexpr const char* kNoneKept = "%s: メッセージは残りません";
constexpr const char* kPointerLine = "  ユーザー %d: 既読ポインタ %d → %d";
constexpr const char* kCompacted = "%s: %d 個のエントリを %d 個に詰めました";
constexpr const char* kWouldCompact = "%s: %d 個のエントリを詰めます";
constexpr const char* kCompactedAll = "%d 個のファイルボードを詰めました";
constexpr const char* kWouldCompactAll = "%d 個のファイルボードを詰めます";
constexpr const char* kWaited = "キー入力を待つところで中止しました";

struct PointerChange {
  int user = 0;
  int before = 0, after = 0;
};

// The users whose read pointer for the board the move changes, from ID.DAT
// read as it is and moved in memory by the same code as the run.
std::vector<PointerChange> pointer_changes(const std::string& user_file, int board, int removed) {
  std::vector<PointerChange> changes;
  auto file = platform::File::open(user_file, platform::Intent::read);
  if (!file) return changes;
  const long size = file->size();
  if (size <= 0) return changes;
  std::vector<std::uint8_t> before(static_cast<std::size_t>(size));
  if (file->read(before.data(), before.size()) != before.size()) return changes;
  std::vector<std::uint8_t> after = before;
  move_read_pointers(after, board, removed);
  auto pointer = [&](const std::vector<std::uint8_t>& bytes, std::size_t record) {
    return read_pointer_of(
        std::span<const std::uint8_t>(bytes.data() + record * kUserRecordSize, kUserRecordSize),
        board);
  };
  for (std::size_t n = 0; n < before.size() / kUserRecordSize; ++n) {
    const int was = pointer(before, n), is = pointer(after, n);
    if (was != is) changes.push_back({static_cast<int>(n), was, is});
  }
  return changes;
}

// The exit code of a run that did not end well: part-way when it left an
// unfinished journal, refused when it stopped before its first change.
int failed_run_code(const std::string& home) {
  store::Journal journal;
  return store::read_journal(home, journal) == store::JournalRead::ok && !journal.finished
             ? kFailedPartWay
             : kRefused;
}

// An unfinished or unreadable journal of an earlier run: no run starts, and
// nothing is changed (kRefused after its line), as the screens refuse.
int refuse_while_journal_stands(const std::string& home, CommandOutput& out) {
  const std::string refusal = run_refusal(home);
  if (refusal.empty()) return 0;
  out.notice("KZM: " + refusal);
  return kRefused;
}

// What the boxes of one run said: "終了しました" at its end, and whether an
// error box came (a notice alone, such as a board without entries, ends a
// run that had nothing to do).
struct Boxes {
  bool finished = false;
  bool error = false;
};

void send_boxes_to(UnattendedConsole& console, CommandOutput& out, Boxes& boxes) {
  console.toolkit().set_box_sink([&](toolkit::Toolkit::BoxKind kind, std::string_view text) {
    if (text == texts::kFinished) {
      boxes.finished = true;
      return;
    }
    if (kind == toolkit::Toolkit::BoxKind::error) boxes.error = true;
    out.notice("KZM: " + std::string(text));
  });
}

MaintenanceContext context_of(UnattendedConsole& console, MaintenanceRecords& records) {
  return {console.toolkit(), records.system, records.message_boards, records.file_boards,
          records.users};
}

JsonObject prune_json(const PruneSummary& board, bool dry_run) {
  JsonObject json;
  json.text("command", "prune")
      .boolean("dry_run", dry_run)
      .number("board", board.board)
      .text("label", board.label)
      .number("count", board.count)
      .number("first_number", board.first_number)
      .number("last_number", board.last_number);
  return json;
}

}  // namespace

std::string nothing_to_prune_json(const PruneSummary& board, bool dry_run) {
  return prune_json(board, dry_run)
      .number("removed", 0)
      .text("result", "nothing")
      .number("exit_code", kDone)
      .str();
}

int prune_board(MaintenanceRecords& records, int number, int n, bool dry_run, CommandOutput& out) {
  store::MessageBoardRecord& board = records.message_boards[number];
  const std::string label = board.label.str();
  const PruneSummary summary{number, label, board.first_number, board.last_number,
                             board.message_count()};
  PrunePlan plan;
  if (auto headers =
          platform::File::open(store::message_header_path(board), platform::Intent::read))
    plan = plan_removal(*headers, board, n);
  const int removed_last = board.number_at_position(n - 1);
  const std::vector<PointerChange> pointers = pointer_changes(records.users.path(), number, n);

  JsonObject json = prune_json(summary, dry_run);
  json.number("removed", n)
      .number("removed_first", board.first_number)
      .number("removed_last", removed_last)
      .number("new_first_number", plan.new_first)
      .number("new_last_number", plan.new_first == 0 ? 0 : plan.new_last)
      .number("cut_offset", plan.cut_offset);
  std::vector<std::string> pointer_json;
  for (const PointerChange& change : pointers)
    pointer_json.push_back(JsonObject()
                               .number("user", change.user)
                               .number("before", change.before)
                               .number("after", change.after)
                               .str());
  json.raw("read_pointers", json_array(pointer_json));
  auto report = [&] {
    if (plan.new_first == 0)
      out.line(store::format(kNoneKept, label.c_str()));
    else
      out.line(
          store::format(kKept, label.c_str(), plan.new_first, plan.new_last, summary.count - n));
    for (const PointerChange& change : pointers)
      out.line(store::format(kPointerLine, change.user, change.before, change.after));
  };

  if (dry_run) {
    const std::string said =
        store::format(kWouldRemove, label.c_str(), n, board.first_number, removed_last);
    out.line(said);
    report();
    out.set_summary(said);
    out.set_json(json.text("result", "would_remove").number("exit_code", kDone).str());
    return kDone;
  }

  const std::string home = platform::home_dos_directory();
  if (int refused = refuse_while_journal_stands(home, out)) {
    out.set_json(json.text("result", "refused")
                     .number("exit_code", refused)
                     .raw("messages", out.messages_json())
                     .str());
    return refused;
  }
  int code = kDone;
  Boxes boxes;
  {
    UnattendedConsole console;
    send_boxes_to(console, out, boxes);
    MaintenanceContext context = context_of(console, records);
    try {
      if (!prune_messages(context, number, n)) code = failed_run_code(home);
    } catch (const UnattendedWait&) {
      out.notice(std::string("KZM: ") + kWaited);
      code = failed_run_code(home);
    }
  }
  if (code == kDone) {
    const std::string said = store::format(kRemoved, label.c_str(), n);
    out.line(said);
    report();
    out.set_summary(said);
  }
  out.set_json(json.text("result", code == kDone      ? "done"
                                   : code == kRefused ? "refused"
                                                      : "failed")
                   .number("exit_code", code)
                   .raw("messages", out.messages_json())
                   .str());
  return code;
}

int compact_boards(MaintenanceRecords& records, const std::vector<int>& boards, bool dry_run,
                   CommandOutput& out) {
  const std::string home = platform::home_dos_directory();
  if (!dry_run)
    if (int refused = refuse_while_journal_stands(home, out)) return refused;
  std::vector<std::string> board_json;
  int code = kDone;
  std::string summary;
  for (int number : boards) {
    store::FileBoardRecord& board = records.file_boards[number];
    const std::string label = board.label.str();
    const int before = board.file_count;
    const std::size_t first_message = out.message_count();
    JsonObject json;
    json.number("board", number).text("label", label).number("entries_before", before);
    if (dry_run) {
      summary = store::format(kWouldCompact, label.c_str(), before);
      out.line(summary);
      board_json.push_back(json.text("result", "would_compact").str());
      continue;
    }
    Boxes boxes;
    bool waited = false;
    {
      UnattendedConsole console;
      send_boxes_to(console, out, boxes);
      MaintenanceContext context = context_of(console, records);
      try {
        maintain_file_board(context, number);
      } catch (const UnattendedWait&) {
        out.notice(std::string("KZM: ") + kWaited);
        waited = true;
      }
    }
    if (!boxes.finished && !boxes.error && !waited) {
      board_json.push_back(json.number("entries_after", before)
                               .text("result", "nothing")
                               .raw("messages", out.messages_json(first_message))
                               .str());
      continue;
    }
    if (!boxes.finished) {
      code = failed_run_code(home);
      board_json.push_back(json.text("result", code == kRefused ? "refused" : "failed")
                               .raw("messages", out.messages_json(first_message))
                               .str());
      break;
    }
    store::scan_file_entries_read_only(board);
    summary = store::format(kCompacted, label.c_str(), before, board.file_count);
    out.line(summary);
    board_json.push_back(json.number("entries_after", board.file_count)
                             .text("result", "done")
                             .raw("messages", out.messages_json(first_message))
                             .str());
  }
  if (boards.size() > 1 && code == kDone)
    summary =
        store::format(dry_run ? kWouldCompactAll : kCompactedAll, static_cast<int>(boards.size()));
  if (!summary.empty() && code == kDone) out.set_summary(summary);
  out.set_json(JsonObject()
                   .text("command", "compact")
                   .boolean("dry_run", dry_run)
                   .text("result", code == kDone      ? (dry_run ? "would_compact" : "done")
                                   : code == kRefused ? "refused"
                                                      : "failed")
                   .number("exit_code", code)
                   .raw("boards", json_array(board_json))
                   .raw("messages", out.messages_json())
                   .str());
  return code;
}

}  // namespace maint::commands
