// Prunes and compactions of the command line: the maintenance engine's runs,
// the same as the screens', so that a run here leaves exactly the files that
// the same run through the screens leaves. What the screens show in boxes
// are lines on standard error here (CommandReport); a dry run reports the
// engine's forecast, found by reading only.
#include "maint/commands/maintenance_runs.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "maint/commands/command_line.h"
#include "maint/commands/command_report.h"
#include "maint/commands/json.h"
#include "maint/engine/compaction.h"
#include "maint/engine/journal_use.h"
#include "maint/engine/maintenance_journal.h"
#include "maint/engine/maintenance_texts.h"
#include "maint/engine/message_prune.h"
#include "platform/file.h"
#include "platform/home.h"
#include "store/board_directory.h"
#include "store/file_board_store.h"
#include "store/format.h"
#include "store/message_board_store.h"
#include "store/message_header.h"

namespace maint::commands {

namespace {

constexpr const char* kRemoved = "%s: %d 個のメッセージを削除しました";
constexpr const char* kWouldRemove = "%s: %d 個のメッセージを削除します (%d番～%d番)";
constexpr const char* kKept = "%s: 残りは %d番～%d番 の %d個です";
constexpr const char* kNoneKept = "%s: メッセージは残りません";
constexpr const char* kPointerLine = "  ユーザー %d: 既読ポインタ %d → %d";
constexpr const char* kPointerIdLine = "  ユーザー %d (%s): 既読ポインタ %d → %d";
constexpr const char* kLinks = "  関連の変わるメッセージ %d 個、カウントの変わるメッセージ %d 個";
constexpr const char* kEntry = "  %4d → %4d %s%s";
constexpr const char* kDropped = "  %4d → 削除 %s (%s)";
constexpr const char* kErased = "削除済み";
constexpr const char* kBodyMissing = "実体がありません";
constexpr const char* kCommentCleared = " (コメントファイルがありません)";
constexpr const char* kRenamed = "  改名 %s → %s";
constexpr const char* kDeleted = "  削除 %s";
constexpr const char* kAliasLine = "  エイリアス行 %s: %d → %d";
constexpr const char* kRepointed = "  エイリアス %s %d: %d → %d";
constexpr const char* kCompacted = "%s: %d 個のエントリを %d 個に詰めました";
constexpr const char* kWouldCompact = "%s: %d 個のエントリを詰めます";
constexpr const char* kBoardSays = "%s: %s";
constexpr const char* kNothingToRemove = "削除するメッセージはありません";
constexpr const char* kCompactedAll = "%d 個のファイルボードを詰めました";
constexpr const char* kWouldCompactAll = "%d 個のファイルボードを詰めます";

int code_of(PruneResult result) {
  return result == PruneResult::done      ? kDone
         : result == PruneResult::refused ? kRefused
         : result == PruneResult::failed  ? kFailedPartWay
                                          : kNotTakenBack;
}

std::string texts_json(const std::vector<std::string>& texts) {
  std::vector<std::string> values;
  for (const std::string& text : texts) values.push_back(json_string(text));
  return json_array(values);
}

// A compaction's forecast as lines and as members of the board's object.
void report_compaction(const store::FileBoardTree& boards, const CompactionForecast& f,
                       CommandOutput& out, JsonObject& json) {
  std::vector<std::string> entries, renamed, alias_lines, repointed;
  for (const CompactionForecast::Entry& e : f.entries) {
    JsonObject o;
    o.number("old", e.old_number).text("file_name", e.file_name);
    if (e.new_number != 0) {
      o.number("new", e.new_number).null("dropped");
      out.line(store::format(kEntry, e.old_number, e.new_number, e.file_name.c_str(),
                             e.comment_cleared ? kCommentCleared : ""));
    } else {
      o.null("new").text("dropped", e.dropped);
      out.line(store::format(kDropped, e.old_number, e.file_name.c_str(),
                             std::string_view(e.dropped) == "erased" ? kErased : kBodyMissing));
    }
    entries.push_back(o.boolean("comment_cleared", e.comment_cleared).str());
  }
  for (const auto& [from, to] : f.renamed) {
    out.line(store::format(kRenamed, from.c_str(), to.c_str()));
    renamed.push_back(JsonObject().text("from", from).text("to", to).str());
  }
  for (const std::string& path : f.deleted) out.line(store::format(kDeleted, path.c_str()));
  for (const CompactionForecast::AliasLine& a : f.alias_lines) {
    out.line(store::format(kAliasLine, a.list.c_str(), a.from, a.to));
    alias_lines.push_back(
        JsonObject().text("list", a.list).number("from", a.from).number("to", a.to).str());
  }
  for (const CompactionForecast::Repointed& r : f.repointed) {
    const std::string label = boards[r.board].label.str();
    out.line(store::format(kRepointed, label.c_str(), r.number, r.from, r.to));
    repointed.push_back(JsonObject()
                            .number("board", r.board)
                            .text("label", label)
                            .number("number", r.number)
                            .number("from", r.from)
                            .number("to", r.to)
                            .str());
  }
  json.raw("entries", json_array(entries))
      .raw("renamed", json_array(renamed))
      .raw("deleted", texts_json(f.deleted))
      .raw("alias_lines", json_array(alias_lines))
      .raw("repointed", json_array(repointed));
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

// No run starts, and nothing is changed, as the screens refuse.
int refuse_while_journal_stands(const std::string& home, bool dry_run, CommandOutput& out) {
  const std::string refusal = run_refusal(home, dry_run);
  if (refusal.empty()) return 0;
  out.notice("KZM: " + refusal);
  return kRefused;
}

std::string nothing_to_prune_json(const PruneSummary& board, bool dry_run) {
  return prune_json(board, dry_run)
      .number("removed", 0)
      .text("result", "nothing")
      .number("exit_code", kDone)
      .str();
}

BoardRun prune_one_board(MaintenanceRecords& records, int number, int n, bool dry_run,
                         CommandOutput& out, RunJournal* batch) {
  store::MessageBoardRecord& board = records.message_boards[number];
  const std::string label = board.label.str();
  const PruneSummary summary{number, label, board.first_number, board.last_number,
                             board.message_count()};
  PrunePlan plan;
  if (auto headers =
          platform::File::open(store::message_header_path(board), platform::Intent::read))
    plan = plan_removal(*headers, board, n);
  const int removed_last = board.number_at_position(n - 1);
  const std::size_t first_message = out.message_count();
  CommandReport report(out);
  PruneForecast forecast;
  // A problem here is the run's own refusal: a dry run says it, a run meets it.
  const auto problem = forecast_prune(records.users, board, plan, forecast);

  JsonObject json = prune_json(summary, dry_run);
  json.number("removed", n)
      .number("removed_first", board.first_number)
      .number("removed_last", removed_last)
      .number("new_first_number", plan.new_first)
      .number("new_last_number", plan.new_first == 0 ? 0 : plan.new_last)
      .number("cut_offset", plan.cut_offset);
  std::vector<std::string> numbers, pointer_json;
  for (int removed : forecast.removed_numbers) numbers.push_back(std::to_string(removed));
  for (const PointerChange& change : forecast.pointers)
    pointer_json.push_back(JsonObject()
                               .number("user", change.position)
                               .number("before", change.before)
                               .number("after", change.after)
                               .text("id", change.id)
                               .str());
  json.raw("removed_numbers", json_array(numbers))
      .number("thread_links_changed", forecast.thread_links)
      .number("live_counts_changed", forecast.live_counts)
      .raw("read_pointers", json_array(pointer_json));
  auto report_lines = [&] {
    if (plan.new_first == 0)
      out.line(store::format(kNoneKept, label.c_str()));
    else
      out.line(
          store::format(kKept, label.c_str(), plan.new_first, plan.new_last, summary.count - n));
    out.line(store::format(kLinks, forecast.thread_links, forecast.live_counts));
    for (const PointerChange& change : forecast.pointers)
      out.line(store::format(kPointerIdLine, change.position, change.id.c_str(), change.before,
                             change.after));
  };
  auto ended = [&](int code, const char* result, std::string said = {}) {
    return BoardRun{code,
                    json.text("result", result)
                        .number("exit_code", code)
                        .raw("messages", out.messages_json(first_message))
                        .str(),
                    std::move(said)};
  };
  if (dry_run) {
    if (problem) {
      report.error(*problem);
      return ended(kRefused, "refused");
    }
    std::string said =
        store::format(kWouldRemove, label.c_str(), n, board.first_number, removed_last);
    out.line(said);
    report_lines();
    return ended(kDone, "would_remove", std::move(said));
  }
  const int code = code_of(run_prune_phases({records.users, report}, board, plan, batch));
  if (code != kDone) return ended(code, code == kRefused ? "refused" : "failed");
  std::string said = store::format(kRemoved, label.c_str(), n);
  out.line(said);
  report_lines();
  return ended(code, "done", std::move(said));
}

int prune_board(MaintenanceRecords& records, int number, int n, bool dry_run, CommandOutput& out) {
  const std::string home = platform::home_dos_directory();
  if (int refused = refuse_while_journal_stands(home, dry_run, out)) {
    store::MessageBoardRecord& board = records.message_boards[number];
    const PruneSummary summary{number, board.label.str(), board.first_number, board.last_number,
                               board.message_count()};
    out.set_json(prune_json(summary, dry_run)
                     .number("removed", n)
                     .text("result", "refused")
                     .number("exit_code", refused)
                     .raw("messages", out.messages_json())
                     .str());
    return refused;
  }
  BoardRun run = prune_one_board(records, number, n, dry_run, out, nullptr);
  if (!run.summary.empty()) out.set_summary(run.summary);
  out.set_json(std::move(run.json));
  return run.code;
}

bool finish_batch(BatchRun& batch, CommandOutput& out) {
  if (!batch.journal.begun()) return true;
  CommandReport report(out);
  if (batch.journal.finish()) return true;
  report.error({engine::Code::journal, {batch.journal.problem()}});
  batch.code = take_back_failed_run(batch.journal, report) ? kFailedPartWay : kNotTakenBack;
  return false;
}
// A header file missing in the board's directory is a board without
// messages, as on the screens (whose scan creates it empty; the command line
// creates nothing). A board without its directory, or a header file that is
// there and cannot be read, is no board a run can trust.
std::optional<std::string> unreadable_message_headers(const store::MessageBoardRecord& board) {
  const std::string header_path = store::message_header_path(board);
  if (!platform::File::open(header_path, platform::Intent::read) &&
      (platform::modification_time(header_path) || !store::board_directory_exists(board, true))) {
    const std::string shown = store::message_board_path_shown(board, store::kMessageHeaderFile);
    return "KZM: " + store::format(texts::kHeaderUnopenable, shown.c_str());
  }
  return std::nullopt;
}

void prune_into(MaintenanceRecords& records,
                const std::function<RemovalCount(const store::MessageBoardRecord&)>& count,
                bool dry_run, CommandOutput& out, BatchRun& batch) {
  for (const BoardListLine& line : message_board_list(records.message_boards)) {
    if (batch.stopped()) return;
    if (line.is_tree) continue;
    store::MessageBoardRecord& board = records.message_boards[line.number];
    const std::string label = board.label.str();
    const std::size_t first_message = out.message_count();
    auto said = [&](const char* text, const char* result, int code) {
      if (code == kDone) out.line(store::format(kBoardSays, label.c_str(), text));
      batch.boards.push_back(prune_json(PruneSummary{line.number, label, board.first_number,
                                                     board.last_number, board.message_count()},
                                        dry_run)
                                 .number("removed", 0)
                                 .text("result", result)
                                 .number("exit_code", code)
                                 .raw("messages", out.messages_json(first_message))
                                 .str());
      batch.code = std::max(batch.code, code);
    };
    if (const std::optional<std::string> problem = unreadable_message_headers(board)) {
      out.notice(*problem);
      said("", "refused", kRefused);
      continue;
    }
    if (board.first_number == 0) {
      said(texts::kNoMessages, "nothing", kDone);
      continue;
    }
    const RemovalCount n = count(board);
    if (n.n == 0) {
      said(kNothingToRemove, "nothing", kDone);
      continue;
    }
    BoardRun run = prune_one_board(records, line.number, n.n, dry_run, out,
                                   dry_run ? nullptr : &batch.journal);
    batch.boards.push_back(std::move(run.json));
    batch.code = std::max(batch.code, run.code);
    if (run.code == kDone) {
      ++batch.pruned;
      batch.removed += n.n;
    }
  }
}

JsonObject batch_json(const char* command, bool dry_run, const BatchRun& batch,
                      const CommandOutput& out) {
  JsonObject json;
  json.text("command", command)
      .boolean("all", true)
      .boolean("dry_run", dry_run)
      .text("result", batch.code == kDone      ? (dry_run ? "would_run" : "done")
                      : batch.code == kRefused ? "refused"
                                               : "failed")
      .number("exit_code", batch.code)
      .number("boards_pruned", batch.stopped() ? 0 : batch.pruned)
      .number("removed", batch.stopped() ? 0 : batch.removed)
      .number("boards_compacted", batch.stopped() ? 0 : batch.compacted)
      .raw("boards", json_array(batch.boards))
      .raw("messages", out.messages_json());
  return json;
}

void compact_into(MaintenanceRecords& records, const std::vector<int>& boards, bool dry_run,
                  CommandOutput& out, BatchRun& batch) {
  for (int number : boards) {
    if (batch.stopped()) return;
    store::FileBoardRecord& board = records.file_boards[number];
    const std::string label = board.label.str();
    const int before = board.file_count;
    const std::size_t first_message = out.message_count();
    JsonObject json;
    json.number("board", number).text("label", label).number("entries_before", before);
    CommandReport report(out);
    auto ended = [&](int code, const char* result) {
      batch.code = std::max(batch.code, code);
      batch.boards.push_back(
          json.text("result", result).raw("messages", out.messages_json(first_message)).str());
    };
    if (dry_run) {
      CompactionForecast forecast;
      if (auto problem = forecast_compaction(records.file_boards, number, forecast)) {
        if (problem->code != engine::Code::no_files) {
          report.error(*problem);
          ended(kRefused, "refused");
          continue;
        }
        report.notice(*problem);
        ended(kDone, "nothing");
        continue;
      }
      int kept = 0;
      for (const CompactionForecast::Entry& e : forecast.entries) kept += e.new_number != 0;
      batch.last_summary = store::format(kWouldCompact, label.c_str(), before);
      out.line(batch.last_summary);
      json.number("entries_after", kept);
      report_compaction(records.file_boards, forecast, out, json);
      ++batch.compacted;
      ended(kDone, "would_compact");
      continue;
    }
    const CompactionResult result =
        compact_file_board(records.file_boards, number, report, &batch.journal);
    if (result == CompactionResult::nothing) {
      json.number("entries_after", before);
      ended(kDone, "nothing");
      continue;
    }
    if (result != CompactionResult::done) {
      // A refused board changed nothing, and the others go on; one that
      // failed part-way has taken back the whole command.
      const int code = result == CompactionResult::refused  ? kRefused
                       : result == CompactionResult::failed ? kFailedPartWay
                                                            : kNotTakenBack;
      ended(code, code == kRefused         ? "refused"
                  : code == kFailedPartWay ? "failed"
                                           : "not_taken_back");
      continue;
    }
    store::scan_file_entries_read_only(board);
    batch.last_summary = store::format(kCompacted, label.c_str(), before, board.file_count);
    out.line(batch.last_summary);
    json.number("entries_after", board.file_count);
    ++batch.compacted;
    ended(kDone, "done");
  }
}

int compact_boards(MaintenanceRecords& records, const std::vector<int>& boards, bool dry_run,
                   CommandOutput& out) {
  const std::string home = platform::home_dos_directory();
  if (int refused = refuse_while_journal_stands(home, dry_run, out)) return refused;
  // One journal for the whole command: one undo gives back every board.
  BatchRun batch(home);
  compact_into(records, boards, dry_run, out, batch);
  // The boards that were compacted (one that was refused changed none) are
  // one run: its journal is finished now, or the whole is taken back.
  finish_batch(batch, out);
  const int code = batch.code;
  std::string summary = batch.last_summary;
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
                   .raw("boards", json_array(batch.boards))
                   .raw("messages", out.messages_json())
                   .str());
  return code;
}

}  // namespace maint::commands
