// The converter's command line: KZDEFCV [-option...] mode.
#pragma once

#include <string>
#include <vector>

#include "defcv/converter.h"

namespace defcv {

enum class CommandLineResult { run, usage, both_directions, check_to_text };

struct ParsedCommandLine {
  CommandLineResult result = CommandLineResult::run;
  Options options;
};

// Options start with '-' or '/' (only the second character counts: b, t, c,
// u, n); -n checks a conversion to binary and cannot go with -t;
// any other word is the mode (only the first character counts: S, C, M, F).
ParsedCommandLine parse_command_line(const std::vector<std::string>& arguments);

}  // namespace defcv
