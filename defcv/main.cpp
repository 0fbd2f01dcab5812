// KZDEFCV: converts the host's binary configuration files to commented
// definition files and back.
#include <string>
#include <vector>

#include "defcv/command_line.h"
#include "defcv/converter.h"
#include "defcv/texts.h"
#include "platform/help_and_version.h"
#include "platform/output_signals.h"
#include "platform/standard_output.h"
#include "store/refusal_texts.h"

int main(int argc, char** argv) {
  platform::ignore_output_signals();
  // The locale serves only the codeset of what is printed.
  platform::init_standard_output(platform::LocaleReading::when_needed);
  if (auto code = platform::answer_help_or_version(argc, argv, "KZDEFCV", defcv::usage_text()))
    return *code;
  // One writer per home, before anything is read that may be rewritten;
  // -t and -n only read the home and share it with other readers.
  std::vector<std::string> arguments(argv + 1, argv + argc);
  const defcv::ParsedCommandLine parsed = defcv::parse_command_line(arguments);
  const defcv::Options& options = parsed.options;
  const bool reads_only = options.check_only || options.direction == defcv::Direction::to_text;
  const auto home_lock = store::lock_home_or_say_who(
      reads_only ? platform::LockMode::shared : platform::LockMode::exclusive,
      platform::Stream::error);
  if (!home_lock) return 255;
  int code = defcv::run_converter(
      arguments, [](std::string_view text) { platform::print(text); },
      [](std::string_view text) { platform::print_error(text); });
  platform::flush_standard_output();
  return code;
}
