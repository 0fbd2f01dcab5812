// --help and --version, answered before a program touches the terminal or a
// file: the usage text or the version line on standard output, exit code 0.
//
//   int main(int argc, char** argv) {
//     platform::init_standard_output();
//     if (auto code = platform::answer_help_or_version(argc, argv, "KZS", kUsage)) return *code;
//     ...
//   }
#pragma once

#include <optional>
#include <string_view>

namespace platform {

// The version of the tools as a whole ("1.31.1"), the package's version.
// Each program's screen and banner keep the version text of their own.
std::string_view tools_version();

// When one of the arguments after the program name is exactly --help or
// --version (the first of them counts), prints `usage` (Shift-JIS) or the line
// "PROGRAM (kz-tools) VERSION" and returns 0; otherwise nothing.
std::optional<int> answer_help_or_version(int argc, const char* const* argv,
                                          std::string_view program, std::string_view usage);

}  // namespace platform
