// Runs the built KZDEFCV in a directory and captures what it prints.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "support/temp_tree.h"

namespace testing_support {

struct DefcvRun {
  int exit_code = -1;
  std::string output;  // standard output, as bytes
  std::string errors;  // standard error, as bytes
};

// Runs KZDEFCV with `arguments` (already shell-quoted) in `directory`, with
// KZ_HOME = `home` and the given locale (Shift-JIS output under "C").
DefcvRun run_defcv(const std::string& arguments, const std::string& directory,
                   const std::string& home, const char* locale = "C");

// The banner every conversion prints first.
inline const std::string kBanner = "\n KZDEFCV ver1.31.1\n" + std::string(70, '-') + "\n";

// A temporary directory that is both the current directory and the home of the
// runs of KZDEFCV.
class DefcvInTempHome : public ::testing::Test {
 protected:
  DefcvRun run(const std::string& arguments) {
    return run_defcv(arguments, tree.root(), tree.root());
  }
  // Sets the modification time of a file of the tree.
  void set_mtime(const std::string& name, std::time_t when);
  TempTree tree;
};

}  // namespace testing_support
