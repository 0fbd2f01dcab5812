// KZM compact: one file board, or every file board in tree order.
#include <algorithm>

#include "maint/commands/command_home.h"
#include "maint/commands/commands.h"
#include "maint/commands/maintenance_runs.h"
#include "maint/commands/missing_paths.h"
#include "maint/engine/maintenance_texts.h"
#include "platform/standard_output.h"
#include "store/board_directory.h"

namespace maint::commands {

namespace {

constexpr const char* kFileBoard = texts::kFileBoards;
constexpr const char* kTreeNotice = texts::kFileTreeNotice;

}  // namespace

int run_compact(const Arguments& arguments, CommandOutput& out) {
  CommandHome home;
  if (int refused = open_home(home, out, Needs::uncounted, arguments)) return out.finish(refused);
  MaintenanceRecords& records = *home.records;
  const std::vector<BoardListLine> lines = file_board_list(records.file_boards);
  std::vector<int> boards;
  if (arguments.all) {
    for (const BoardListLine& line : lines)
      if (!line.is_tree) boards.push_back(line.number);
  } else {
    const int number = find_board(lines, arguments.boards.front());
    if (number < 0)
      return unknown_board(out, kFileBoard, arguments.boards.front(), Command::compact);
    if (records.file_boards[number].is_tree) {
      out.message("tree", {records.file_boards[number].label.str()}, kTreeNotice);
      platform::print_error(std::string(usage_of(Command::compact)) + "\n");
      return out.finish(kUsageError);
    }
    boards.push_back(number);
  }
  count_boards(records.file_boards, boards);
  // A board whose directory is missing is no empty board: it is refused, and
  // the other boards of the command are still done.
  std::vector<int> present;
  int code = kDone;
  for (int number : boards) {
    const store::FileBoardRecord& board = records.file_boards[number];
    const std::string directory = store::file_board_path(board, "");
    if (auto missing = missing_board_directory(directory)) {
      out.message("missing_directory", {directory}, *missing);
      report_compacted_board(records.file_boards, {number, board.label.str(), board.file_count},
                             "refused", out.message_count() - 1, out);
      code = kRefused;
    } else {
      present.push_back(number);
    }
  }
  if (!present.empty())
    code = std::max(code,
                    compact_boards(records, present, arguments.dry_run, out, arguments.leftovers));
  return out.finish(code);
}

}  // namespace maint::commands
