// KZM prune: the board and the number of messages as the screens' dialog
// would take them, then the run or the dry run.
#include <algorithm>
#include <optional>

#include "maint/commands/command_home.h"
#include "maint/commands/commands.h"
#include "maint/commands/json.h"
#include "maint/commands/maintenance_runs.h"
#include "maint/commands/missing_paths.h"
#include "maint/commands/prune_count.h"
#include "maint/engine/maintenance_texts.h"
#include "platform/home.h"
#include "platform/standard_output.h"
#include "store/board_directory.h"
#include "store/format.h"
#include "store/message_board_store.h"

namespace maint::commands {

namespace {

constexpr const char* kMessageBoard = texts::kMessageBoards;
constexpr const char* kTreeNotice = texts::kMessageTreeNotice;
constexpr const char* kRemovedAll = "%d 個のメッセージボードから %d 個のメッセージを削除しました";
constexpr const char* kWouldRemoveAll = "%d 個のメッセージボードから %d 個のメッセージを削除します";

// The whole command over every message board of the tree, each with the
// count that `prune BOARD` would take from the same options.
int prune_every_board(MaintenanceRecords& records, const Arguments& arguments, CommandOutput& out) {
  const std::string home = platform::home_dos_directory();
  if (int refused = refuse_while_journal_stands(home, arguments.dry_run, out)) return refused;
  std::vector<int> boards;
  for (const BoardListLine& line : message_board_list(records.message_boards))
    if (!line.is_tree) boards.push_back(line.number);
  count_boards(records.message_boards, boards);
  BatchRun batch(home);
  prune_into(
      records,
      [&](const store::MessageBoardRecord& board) { return removal_count(board, arguments); },
      arguments.dry_run, out, batch);
  finish_batch(batch, out);
  const std::string summary =
      store::format(arguments.dry_run ? kWouldRemoveAll : kRemovedAll, batch.pruned, batch.removed);
  if (!batch.stopped()) {
    out.line(summary);
    out.set_summary(summary);
  }
  add_batch_members(batch, out);
  return batch.code;
}

}  // namespace

int run_prune(const Arguments& arguments, CommandOutput& out) {
  CommandHome home;
  if (int refused = open_home(home, out, Needs::uncounted, arguments)) return out.finish(refused);
  MaintenanceRecords& records = *home.records;
  if (arguments.all) return out.finish(prune_every_board(records, arguments, out));
  const int number =
      find_board(message_board_list(records.message_boards), arguments.boards.front());
  if (number < 0)
    return unknown_board(out, kMessageBoard, arguments.boards.front(), Command::prune);
  store::MessageBoardRecord& board = records.message_boards[number];
  if (board.is_tree) {
    out.message("tree", {board.label.str()}, kTreeNotice);
    platform::print_error(std::string(usage_of(Command::prune)) + "\n");
    return out.finish(kUsageError);
  }
  count_boards(records.message_boards, {number});
  const PruneSummary summary{number, board.label.str(), board.first_number, board.last_number,
                             board.message_count()};
  // A board whose directory is missing is no empty board: named with the
  // host path and the drive's variable.
  const std::string directory = store::message_board_path(board, "");
  if (auto missing = missing_board_directory(directory)) {
    out.message("missing_directory", {directory}, *missing);
    report_pruned_board({summary}, "refused", 0, out);
    return out.finish(kRefused);
  }
  if (const std::optional<std::string> problem = unreadable_message_headers(board)) {
    out.message("cannot_open", {store::message_header_path(board)}, *problem);
    report_pruned_board({summary}, "refused", 0, out);
    return out.finish(kRefused);
  }
  if (board.first_number == 0) {
    out.set_summary(report_pruned_board({summary}, "nothing", 0, out));
    return out.finish(kDone);
  }
  const RemovalCount n = removal_count(board, arguments);
  if (!n.error.empty()) {
    out.message("usage", {}, n.error.starts_with("KZM: ") ? n.error.substr(5) : n.error);
    platform::print_error(std::string(usage_of(Command::prune)) + "\n");
    return out.finish(kUsageError);
  }
  if (n.n == 0) {
    out.set_summary(report_pruned_board({summary}, "nothing", 0, out));
    return out.finish(kDone);
  }
  return out.finish(prune_board(records, number, n.n, arguments.dry_run, out));
}

}  // namespace maint::commands
