// Whole homes that kzgen writes, free boards included: -t then -b gives back
// every binary file byte for byte and -t again the same text, in Shift-JIS and
// with -u in UTF-8; -n on the text finds nothing to change.
#include <gtest/gtest.h>

#include <map>

#include "defcv/run_defcv.h"
#include "support/temp_tree.h"
#include "tools/kzgen/generator.h"

namespace {

using testing_support::read_host_file;
using testing_support::run_defcv;
using testing_support::TempTree;

const char* const kBinaryFiles[] = {"KZ.BIN",     "CHANNEL.BIN", "MBOARD.BIN",
                                    "MCHAIN.BIN", "FBOARD.BIN",  "FCHAIN.BIN"};
const char* const kModes[] = {"s", "c", "m", "f"};
const char* const kDefinitions[] = {"KZ.DEF", "CHANNEL.DEF", "MESS.DEF", "FILE.DEF"};

TEST(HomeRoundTrip, KzgenHomesComeBackByteForByte) {
  for (std::uint32_t seed : {1u, 7u}) {
    TempTree tree;
    kzgen::Settings settings;
    settings.output_directory = tree.path("out");
    settings.seed = seed;
    settings.boards = 9;  // the last one is free
    settings.messages = 5;
    settings.text_bytes = 2000;
    settings.users = 2;
    settings.files = 3;
    kzgen::HomeSummary home = kzgen::generate_home(settings);
    ASSERT_FALSE(home.message_boards.back().placed);
    std::map<std::string, std::string> binaries;
    for (const char* name : kBinaryFiles) binaries[name] = read_host_file(home.home + "/" + name);
    // -t first writes the empty personal data directory into KZ.DEF, so KZ.BIN
    // is compared from the first way back on.
    ASSERT_EQ(run_defcv("-c -t s", home.home, home.home).exit_code, 0);
    ASSERT_EQ(run_defcv("-c -b s", home.home, home.home).exit_code, 0);
    binaries["KZ.BIN"] = read_host_file(home.home + "/KZ.BIN");
    for (const char* options : {"-c", "-c -u"}) {
      for (std::size_t m = 0; m < std::size(kModes); ++m) {
        std::string mode = kModes[m], where = std::string(options) + " " + mode;
        ASSERT_EQ(run_defcv(std::string(options) + " -t " + mode, home.home, home.home).exit_code,
                  0)
            << where;
        std::string text = read_host_file(home.home + "/" + kDefinitions[m]);
        auto check = run_defcv(std::string(options) + " -n " + mode, home.home, home.home);
        EXPECT_EQ(check.exit_code, 0) << where << "\n" << check.output;
        auto back = run_defcv(std::string(options) + " -b " + mode, home.home, home.home);
        ASSERT_EQ(back.exit_code, 0) << where << "\n" << back.output;
        ASSERT_EQ(run_defcv(std::string(options) + " -t " + mode, home.home, home.home).exit_code,
                  0);
        EXPECT_EQ(read_host_file(home.home + "/" + kDefinitions[m]), text) << where;
      }
      for (const char* name : kBinaryFiles)
        EXPECT_TRUE(read_host_file(home.home + "/" + name) == binaries[name])
            << name << " " << options << " seed " << seed;
    }
  }
}

}  // namespace
