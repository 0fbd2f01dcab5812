// Runs the built KZDEFCV in a directory and captures what it prints.
#pragma once

#include <string>

#include "support/temp_tree.h"

namespace testing_support {

struct DefcvRun {
  int exit_code = -1;
  std::string output;  // standard output, as bytes
};

// Runs KZDEFCV with `arguments` (already shell-quoted) in `directory`, with
// KZ_HOME = `home` and the given locale (Shift-JIS output under "C").
DefcvRun run_defcv(const std::string& arguments, const std::string& directory,
                   const std::string& home, const char* locale = "C");

}  // namespace testing_support
