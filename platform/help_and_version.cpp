/*
 * Answers the first argument that is exactly --help or --version, flushes the output and returns
 * 0; with neither it prints nothing and returns no value, so the caller can carry on.
 */
#include "platform/help_and_version.h"

#include <string>

#include "platform/standard_output.h"

namespace platform {

std::string_view tools_version() {
  return KZ_TOOLS_VERSION;
}

std::optional<int> answer_help_or_version(int argc, const char* const* argv,
                                          std::string_view program, std::string_view usage) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help") {
      print(usage);
    } else if (argument == "--version") {
      print(std::string(program) + " (kz-tools) " + std::string(tools_version()) + "\n");
    } else {
      // Other arguments are passed over, so "X --help" still prints the usage.
      continue;
    }
    flush_standard_output();
    return 0;
  }
  return std::nullopt;
}

}  // namespace platform
