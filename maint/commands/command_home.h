// What every command does before its work, in this order: the home (refused
// when the operator stands in a home that KZ_HOME does not name), the home
// lock (shared for work that only reads: list, check, every dry run;
// exclusive otherwise; --wait waits for it), and for the commands that work
// on boards KZ.BIN and both board trees, read for reading only: the record
// files are never created and no header file is created by the counts (check
// names its boards without KZ.BIN). Each refusal is a line on standard error
// naming what was looked at, and exit code 3.
//
//   CommandHome home;
//   if (int refused = open_home(home, out, Needs::configuration, arguments))
//     return out.finish(refused);
//   home.records->message_boards[3] ...
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "maint/commands/command_line.h"
#include "maint/commands/command_output.h"
#include "maint/engine/board_list_model.h"
#include "maint/engine/configuration.h"
#include "platform/home_lock.h"

namespace maint::commands {

struct CommandHome {
  std::string dos;  // the home directory as a DOS path
  std::optional<platform::HomeLock> lock;
  std::unique_ptr<MaintenanceRecords> records;  // with boards only
};

// What a command needs besides the locked home: the board trees (read from
// the home), or KZ.BIN first and the trees and ID.DAT where it names them,
// with every board's counts (configuration) or without any (uncounted: the
// command counts the boards it works on, with count_boards).
enum class Needs { home, trees, configuration, uncounted };

// Whether the command only reads the home (a shared lock is enough).
bool reads_only(const Arguments& arguments);

// 0, or kRefused after its line.
int open_home(CommandHome& home, CommandOutput& out, Needs needs, const Arguments& arguments);

// The counts of the boards that `numbers` name, for a command that opened
// its home with Needs::uncounted, read as the load of every board's counts
// reads them.
void count_boards(store::MessageBoardTree& boards, const std::vector<int>& numbers);
void count_boards(store::FileBoardTree& boards, const std::vector<int>& numbers);

// The place that BOARD names among the lines of a list: its label, ASCII
// case ignored, or else its number; -1 when none.
int find_board(const std::vector<BoardListLine>& lines, std::string_view word);

}  // namespace maint::commands
