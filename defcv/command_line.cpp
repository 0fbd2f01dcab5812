/*
 * Turns the argument words into Options in one pass and stops at the first word it can't accept.
 * Checks that depend on the whole line wait until after the loop, so options and mode may come in
 * either order.
 */
#include "defcv/command_line.h"

#include "platform/ascii.h"

namespace defcv {

namespace {

char lower(char c) {
  return platform::ascii_lower(c);
}

Mode mode_of(char c) {
  switch (lower(c)) {
    case 's':
      return Mode::system;
    case 'c':
      return Mode::channel;
    case 'm':
      return Mode::message_boards;
    case 'f':
      return Mode::file_boards;
    default:
      return Mode::none;
  }
}

}  // namespace

ParsedCommandLine parse_command_line(const std::vector<std::string>& arguments) {
  ParsedCommandLine parsed;
  Options& options = parsed.options;
  auto stop = [&](CommandLineResult result) {
    parsed.result = result;
    return parsed;
  };
  for (const std::string& argument : arguments) {
    if (!argument.empty() && (argument[0] == '-' || argument[0] == '/')) {
      // A lone "-" or "/" gives '\0', which matches no option and ends as usage.
      char option = argument.size() > 1 ? lower(argument[1]) : '\0';
      if (option == 'b' || option == 't') {
        // Direction::none means no direction was given yet, so a repeat such as "-b -b" stops here
        // too.
        if (options.direction != Direction::none) return stop(CommandLineResult::both_directions);
        options.direction = option == 'b' ? Direction::to_binary : Direction::to_text;
      } else if (option == 'c') {
        options.no_date_check = true;
      } else if (option == 'u') {
        options.utf8 = true;
      } else if (option == 'n') {
        options.check_only = true;
      } else {
        return stop(CommandLineResult::usage);
      }
    } else {
      Mode mode = argument.empty() ? Mode::none : mode_of(argument[0]);
      if (mode == Mode::none) return stop(CommandLineResult::usage);
      // With several mode words the last one wins.
      options.mode = mode;
    }
  }
  // The default has to wait for the loop, or a later -t would count as a second direction. It also
  // lets -n alone pass the check below as a conversion to binary.
  if (options.direction == Direction::none) options.direction = Direction::to_binary;
  if (options.mode == Mode::none) return stop(CommandLineResult::usage);
  if (options.check_only && options.direction == Direction::to_text)
    return stop(CommandLineResult::check_to_text);
  return parsed;
}

}  // namespace defcv
