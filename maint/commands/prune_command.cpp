// KZM prune: the board and the number of messages as the screens' dialog
// would take them, then the run or the dry run.
#include "maint/commands/command_home.h"
#include "maint/commands/commands.h"
#include "maint/commands/json.h"
#include "maint/commands/maintenance_runs.h"
#include "maint/commands/prune_count.h"
#include "maint/engine/maintenance_texts.h"
#include "platform/file.h"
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

}  // namespace

int run_prune(const Arguments& arguments, CommandOutput& out) {
  CommandHome home;
  if (int refused = open_home(home, out, Needs::configuration)) return out.finish(refused);
  MaintenanceRecords& records = *home.records;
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
  // A header file that is missing is a board without messages; one that is
  // there and cannot be read is no board a run can trust.
  const std::string header_path = store::message_header_path(board);
  if (!platform::File::open(header_path, platform::Intent::read) &&
      platform::modification_time(header_path)) {
    out.notice("KZM: " + store::format(kHeaderUnopenable, header_path.c_str()));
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
