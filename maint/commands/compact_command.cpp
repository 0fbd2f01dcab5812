// KZM compact: one file board, or every file board in tree order.
#include "maint/commands/command_home.h"
#include "maint/commands/commands.h"
#include "maint/commands/maintenance_runs.h"
#include "maint/engine/maintenance_texts.h"
#include "platform/standard_output.h"

namespace maint::commands {

namespace {

constexpr const char* kFileBoard = texts::kFileBoards;
constexpr const char* kTreeNotice = texts::kFileTreeNotice;

}  // namespace

int run_compact(const Arguments& arguments, CommandOutput& out) {
  CommandHome home;
  if (int refused = open_home(home, out, Needs::configuration)) return out.finish(refused);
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
      out.notice(std::string("KZM: ") + kTreeNotice);
      platform::print_error(std::string(usage_of(Command::compact)) + "\n");
      return out.finish(kUsageError);
    }
    boards.push_back(number);
  }
  return out.finish(compact_boards(records, boards, arguments.dry_run, out));
}

}  // namespace maint::commands
