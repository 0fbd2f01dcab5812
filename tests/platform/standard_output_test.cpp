// Standard output in the locale's codeset, with a double-byte character split
// across two prints.
#include "platform/standard_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "support/temp_tree.h"

namespace {

using testing_support::ScopedEnv;
using testing_support::TempTree;

// Prints the pieces in the locale `locale` and returns what reached stdout.
std::string printed(const char* locale, std::initializer_list<std::string_view> pieces) {
  TempTree tree;
  ScopedEnv all("LC_ALL", locale);
  platform::init_standard_output();
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  const int capture = open(tree.path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(capture, STDOUT_FILENO);
  close(capture);
  for (std::string_view piece : pieces) platform::print(piece);
  platform::flush_standard_output();
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::setlocale(LC_CTYPE, "C");
  return tree.read_file("out");
}

TEST(StandardOutput, ConvertsForAUtf8Locale) {
  EXPECT_EQ(printed("C.UTF-8", {"ok ｱ", "\x95", "\x5c示\n"}),
            std::string(reinterpret_cast<const char*>(u8"ok ｱ表示\n")));
}

TEST(StandardOutput, WritesShiftJisUnchangedOtherwise) {
  EXPECT_EQ(printed("C", {"ok ｱ", "\x95", "\x5c示\n"}), "ok ｱ表示\n");
}

}  // namespace
