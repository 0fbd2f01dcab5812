#include "maint/commands/command_line.h"

#include "maint/commands/commands.h"
#include "platform/output_signals.h"
#include "platform/standard_output.h"
#include "store/format.h"

namespace maint::commands {

namespace {

constexpr const char* kUnknownBoard = "%s %s がありません";

void usage_error(CommandOutput& out, std::string_view code, std::string_view error,
                 std::string_view usage, std::vector<std::string> args = {}) {
  out.message(code, std::move(args), error.starts_with("KZM: ") ? error.substr(5) : error);
  platform::print_error(std::string(usage) + "\n");
}

// What follows the command's name, for the log line.
std::string arguments_text(const std::vector<std::string>& words) {
  return command_text(
      std::vector<std::string>(words.begin() + (words.empty() ? 0 : 1), words.end()));
}

}  // namespace

int unknown_board(CommandOutput& out, const char* tree_name, std::string_view word,
                  Command command) {
  const std::string board(word);
  usage_error(out, "unknown_board", store::format(kUnknownBoard, tree_name, board.c_str()),
              usage_of(command), {board});
  return out.finish(kUsageError);
}

int run_command_line(const std::vector<std::string>& words) {
  const ParsedCommandLine parsed = parse_command_line(words);
  CommandOutput out(parsed.command, arguments_text(words), {parsed.json, false, parsed.log_file});
  if (!parsed.arguments) {
    std::vector<std::string> args;
    if (!parsed.suggestion.empty()) args.push_back(parsed.suggestion);
    usage_error(out, parsed.error_code, parsed.error, parsed.usage, args);
    return out.finish(kUsageError);
  }
  const Arguments& arguments = *parsed.arguments;
  out.set_options({arguments.json, arguments.verbose, arguments.log_file, arguments.dry_run});
  if (arguments.help || arguments.command == Command::help) {
    const Command on = arguments.command == Command::help
                           ? arguments.help_on.value_or(Command::help)
                           : arguments.command;
    platform::print(arguments.command == Command::help && !arguments.help_on ? general_help()
                                                                             : help_of(on));
    platform::flush_standard_output();
    return kDone;
  }
  // Ctrl-C or a SIGTERM lets the run finish or roll itself back; the
  // output then says so and ends with 128 + the signal (CommandOutput::finish).
  platform::hold_ending_signals();
  switch (arguments.command) {
    case Command::list:
      return run_list(arguments, out);
    case Command::check:
      return run_check(arguments, out);
    case Command::prune:
      return run_prune(arguments, out);
    case Command::compact:
      return run_compact(arguments, out);
    case Command::undo:
      return run_undo(arguments, out);
    case Command::run:
      return run_policy(arguments, out);
    case Command::history:
      return run_history(arguments, out);
    default:
      break;
  }
  return out.finish(kUsageError);
}

}  // namespace maint::commands
