// KZM's command line: "KZM COMMAND ..." does one maintenance task without a
// terminal and ends with an exit code; "KZM" alone is the full-screen program.
//
//   KZM list
//   KZM prune (BOARD | --all) (--remove N | --keep N | --before YYYY-MM-DD |
//             --older-than DAYS) [--dry-run]                (--remove: one board only)
//   KZM compact (BOARD | --all) [--leftovers] [--dry-run]
//   KZM check [BOARD...] [--strict]
//   KZM undo [--dry-run]
//   KZM run [POLICY] [--dry-run]                         (POLICY: <home>\KZM.INI)
//   KZM history
//   KZM help [COMMAND]
//
// Every command also takes --json, --verbose, --log FILE, --wait SECONDS and
// --help (-h). Options and boards may come in any order after the command. Parsing only looks at
// the words: which boards exist is the command's business (an unknown one is a usage error too).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace maint::commands {

// The exit codes of every command.
enum ExitCode : int {
  kDone = 0,           // done, or nothing to do
  kFindings = 1,       // check found damage, list found boards without their files
  kUsageError = 2,     // the command line is wrong, or names no board
  kRefused = 3,        // locked home, open files, unfinished journal, untrustworthy data
  kFailedPartWay = 4,  // a run failed part-way and was taken back: the home is as before
  kNotTakenBack = 5    // a run failed part-way and could not be taken back: its journal stands
};

enum class Command { list, prune, compact, check, undo, run, history, help };

// How a prune says how many messages go.
enum class PruneBy { remove, keep, before, older_than };

struct Date {
  int year = 0, month = 0, day = 0;
};

struct Arguments {
  Command command = Command::list;
  std::vector<std::string> boards;  // as typed: labels or numbers (run: the policy file)
  bool all = false;                 // prune --all, compact --all
  PruneBy prune_by = PruneBy::remove;
  int count = 0;  // --remove N / --keep N / --older-than DAYS
  Date before;    // --before
  bool dry_run = false;
  bool leftovers = false;  // compact --leftovers
  bool strict = false;     // check --strict
  bool json = false;
  bool verbose = false;
  std::string log_file;            // empty: no log
  int wait_seconds = 0;            // --wait: how long to wait for the home's lock
  bool help = false;               // COMMAND --help: that command's help instead of its work
  std::optional<Command> help_on;  // KZM help COMMAND
};

struct ParsedCommandLine {
  std::optional<Arguments> arguments;
  std::string error;       // Shift-JIS line without its end, when there are no arguments
  std::string error_code;  // the error's code for JSON ("unknown_option")
  std::string suggestion;  // the nearest command or option to a mistyped one, or empty
  std::string usage;       // the usage line of the command, or of KZM as a whole
  std::string command;     // the command's name, or empty when there is none
  std::string log_file;    // --log's value, also when the rest was wrong
  bool json = false;       // --json stood among the words
};

// The words after the program name; at least one.
ParsedCommandLine parse_command_line(const std::vector<std::string>& words);

// "usage: KZM prune BOARD ..." of one command.
const char* usage_of(Command command);
// The command's help: its usage, what it does and examples (Shift-JIS).
std::string help_of(Command command);
// KZM's whole help (--help, KZM help).
std::string general_help();
// The name of a command ("prune").
const char* name_of(Command command);

// The command's name and words again, for log lines ("prune NEWS --keep 1000").
std::string command_text(const std::vector<std::string>& words);

// Runs the command of a non-empty command line (--help and --version are
// answered before); returns its exit code.
int run_command_line(const std::vector<std::string>& words);

}  // namespace maint::commands
