// KZM prune: the board and the number of messages as the screens' dialog
// would take them, then the run or the dry run.
#include <algorithm>
#include <optional>

#include <algorithm>
#include <optional>

#include "maint/commands/command_home.h"
#include "maint/commands/commands.h"
#include "maint/commands/json.h"
#include "maint/commands/maintenance_runs.h"
#include "maint/commands/prune_count.h"
#include "maint/engine/maintenance_texts.h"
#include "platform/file.h"
#include "platform/home.h"
#include "platform/standard_output.h"
#include "store/format.h"
#include "store/message_board_store.h"

namespace maint::commands {

namespace {

constexpr const char* kMessageBoard = texts::kMessageBoards;
using texts::kHeaderUnopenable;
using texts::kNoMessages;
constexpr const char* kTreeNotice = texts::kMessageTreeNotice;
constexpr const char* kNothingToRemove = "削除するメッセージはありません";
constexpr const char* kBoardSays = "%s: %s";
constexpr const char* kRemovedAll = "%d 個のメッセージボードから %d 個のメッセージを削除しました";
constexpr const char* kWouldRemoveAll = "%d 個のメッセージボードから %d 個のメッセージを削除します";

// Why a board's header file cannot be trusted by a run (it is there and
// cannot be read), or nothing. A missing one is a board without messages.
std::optional<std::string> unreadable_headers(const store::MessageBoardRecord& board) {
  const std::string header_path = store::message_header_path(board);
  if (!platform::File::open(header_path, platform::Intent::read) &&
      platform::modification_time(header_path))
    return "KZM: " + store::format(kHeaderUnopenable, header_path.c_str());
  return std::nullopt;
}

JsonObject board_json(const store::MessageBoardRecord& board, bool dry_run) {
  JsonObject json;
  json.text("command", "prune")
      .boolean("dry_run", dry_run)
      .number("board", board.number)
      .text("label", board.label.str())
      .number("count", board.message_count());
  return json;
}

// Every message board of the tree, each as `prune BOARD` would be with the
// same count, in one journal: one undo gives back the whole command. A board
// that is refused changes nothing and the others go on; a board that fails
// part-way takes back the whole command.
int prune_every_board(MaintenanceRecords& records, const Arguments& arguments, CommandOutput& out) {
  const std::string home = platform::home_dos_directory();
  if (int refused = refuse_while_journal_stands(home, arguments.dry_run, out)) return refused;
  RunJournal batch(home);
  std::vector<std::string> boards;
  int code = kDone, pruned = 0, removed = 0;
  for (const BoardListLine& line : message_board_list(records.message_boards)) {
    if (line.is_tree) continue;
    store::MessageBoardRecord& board = records.message_boards[line.number];
    const std::string label = board.label.str();
    const std::size_t first_message = out.message_count();
    auto said = [&](const char* text, const char* result, int board_code) {
      if (board_code == kDone) out.line(store::format(kBoardSays, label.c_str(), text));
      boards.push_back(board_json(board, arguments.dry_run)
                           .number("removed", 0)
                           .text("result", result)
                           .number("exit_code", board_code)
                           .raw("messages", out.messages_json(first_message))
                           .str());
      code = std::max(code, board_code);
    };
    if (const std::optional<std::string> problem = unreadable_headers(board)) {
      out.notice(*problem);
      said("", "refused", kRefused);
      continue;
    }
    if (board.first_number == 0) {
      said(kNoMessages, "nothing", kDone);
      continue;
    }
    const RemovalCount n = removal_count(board, arguments);
    if (n.n == 0) {
      said(kNothingToRemove, "nothing", kDone);
      continue;
    }
    BoardRun run = prune_one_board(records, line.number, n.n, arguments.dry_run, out,
                                   arguments.dry_run ? nullptr : &batch);
    boards.push_back(std::move(run.json));
    code = std::max(code, run.code);
    if (run.code == kDone) {
      ++pruned;
      removed += n.n;
    }
    if (run.code == kFailedPartWay || run.code == kNotTakenBack) break;
  }
  if (!finish_batch(batch, out, code)) pruned = 0;
  const std::string summary =
      store::format(arguments.dry_run ? kWouldRemoveAll : kRemovedAll, pruned, removed);
  if (code != kFailedPartWay && code != kNotTakenBack) {
    out.line(summary);
    out.set_summary(summary);
  }
  out.set_json(JsonObject()
                   .text("command", "prune")
                   .boolean("all", true)
                   .boolean("dry_run", arguments.dry_run)
                   .text("result", code == kDone ? (arguments.dry_run ? "would_remove" : "done")
                                   : code == kRefused ? "refused"
                                                      : "failed")
                   .number("exit_code", code)
                   .number("boards_pruned", pruned)
                   .number("removed", removed)
                   .raw("boards", json_array(boards))
                   .raw("messages", out.messages_json())
                   .str());
  return code;
}

}  // namespace

int run_prune(const Arguments& arguments, CommandOutput& out) {
  CommandHome home;
  if (int refused = open_home(home, out, Needs::configuration)) return out.finish(refused);
  MaintenanceRecords& records = *home.records;
  if (arguments.all) return out.finish(prune_every_board(records, arguments, out));
  const int number =
      find_board(message_board_list(records.message_boards), arguments.boards.front());
  if (number < 0)
    return unknown_board(out, kMessageBoard, arguments.boards.front(), Command::prune);
  store::MessageBoardRecord& board = records.message_boards[number];
  if (board.is_tree) {
    out.notice(std::string("KZM: ") + kTreeNotice);
    platform::print_error(std::string(usage_of(Command::prune)) + "\n");
    return out.finish(kUsageError);
  }
  if (const std::optional<std::string> problem = unreadable_headers(board)) {
    out.notice(*problem);
    return out.finish(kRefused);
  }
  PruneSummary summary{number, board.label.str(), board.first_number, board.last_number,
                       board.message_count()};
  if (board.first_number == 0) {
    out.line(kNoMessages);
    out.set_summary(kNoMessages);
    out.set_json(nothing_to_prune_json(summary, arguments.dry_run));
    return out.finish(kDone);
  }
  const RemovalCount n = removal_count(board, arguments);
  if (!n.error.empty()) {
    out.notice(n.error);
    platform::print_error(std::string(usage_of(Command::prune)) + "\n");
    return out.finish(kUsageError);
  }
  if (n.n == 0) {
    out.line(kNothingToRemove);
    out.set_summary(kNothingToRemove);
    out.set_json(nothing_to_prune_json(summary, arguments.dry_run));
    return out.finish(kDone);
  }
  return out.finish(prune_board(records, number, n.n, arguments.dry_run, out));
}

}  // namespace maint::commands
