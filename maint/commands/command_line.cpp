#include "maint/commands/command_line.h"

#include "maint/commands/commands.h"
#include "platform/standard_output.h"
#include "store/format.h"

namespace maint::commands {

namespace {

constexpr const char* kUnknownBoard = "KZM: %s %s がありません";

void usage_error(CommandOutput& out, std::string_view error, std::string_view usage) {
  out.notice(error);
  platform::print_error(std::string(usage) + "\n");
}

}  // namespace

int unknown_board(CommandOutput& out, const char* tree_name, std::string_view word,
                  Command command) {
  const std::string board(word);
  usage_error(out, store::format(kUnknownBoard, tree_name, board.c_str()), usage_of(command));
  return out.finish(kUsageError);
}

int run_command_line(const std::vector<std::string>& words) {
  const ParsedCommandLine parsed = parse_command_line(words);
  const bool json = parsed.arguments && parsed.arguments->json;
  CommandOutput out(json, parsed.log_file, command_text(words));
  if (!parsed.arguments) {
    usage_error(out, parsed.error, parsed.usage);
    return out.finish(kUsageError);
  }
  const Arguments& arguments = *parsed.arguments;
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
