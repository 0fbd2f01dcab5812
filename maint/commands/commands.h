// The commands of KZM's command line, one file each. Each takes its parsed
// arguments and the output, and returns the exit code through out.finish.
#pragma once

#include "maint/commands/command_line.h"
#include "maint/commands/command_output.h"

namespace maint::commands {

int run_list(const Arguments& arguments, CommandOutput& out);
int run_check(const Arguments& arguments, CommandOutput& out);
int run_prune(const Arguments& arguments, CommandOutput& out);
int run_compact(const Arguments& arguments, CommandOutput& out);
int run_undo(const Arguments& arguments, CommandOutput& out);
int run_policy(const Arguments& arguments, CommandOutput& out);
int run_history(const Arguments& arguments, CommandOutput& out);

// "KZM: メッセージボード NEWS がありません" and the like: a usage error
// naming the board, exit code 2, with the command's usage line.
int unknown_board(CommandOutput& out, const char* tree_name, std::string_view word,
                  Command command);

}  // namespace maint::commands
