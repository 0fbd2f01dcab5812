// Whole homes that kzgen writes, free boards included. A free board is in no
// tree, so the text does not carry it: -t warns of it, -n lists it, and -b
// gives it its creation defaults and leaves the boards of the tree as they
// were. From then on -t then -b gives back every binary file byte for byte and
// -t again the same text, in Shift-JIS and with -u in UTF-8; -n on the text
// finds nothing to change.
#include <gtest/gtest.h>

#include <map>

#include "defcv/run_defcv.h"
#include "store/board_record.h"
#include "store/format.h"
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
    ASSERT_FALSE(home.file_boards.back().placed);
    for (const char* mode : {"m", "f"}) {
      const bool message = mode == std::string("m");
      const std::string records = message ? "MBOARD.BIN" : "FBOARD.BIN";
      std::vector<int> placed;
      int free_place = 0;
      auto note = [&](int place, bool in_tree) {
        (in_tree ? placed.push_back(place) : void(free_place = place));
      };
      if (message)
        for (const auto& board : home.message_boards) note(board.place, board.placed);
      else
        for (const auto& board : home.file_boards) note(board.place, board.placed);
      auto text = run_defcv(std::string("-c -t ") + mode, home.home, home.home);
      ASSERT_EQ(text.exit_code, 0) << mode;
      EXPECT_NE(text.errors.find(store::format("board %d [", free_place)), std::string::npos)
          << mode << "\n"
          << text.errors;
      auto check = run_defcv(std::string("-c -n ") + mode, home.home, home.home);
      EXPECT_EQ(check.exit_code, 1) << mode;
      EXPECT_NE(check.output.find(store::format("board %d ", free_place)), std::string::npos)
          << mode << "\n"
          << check.output;
      ASSERT_EQ(run_defcv(std::string("-c -b ") + mode, home.home, home.home).exit_code, 0);
      const std::string back = read_host_file(home.home + "/" + records);
      auto record = [](const std::string& bytes, int place) {
        return bytes.substr(static_cast<std::size_t>(place) * store::kBoardRecordSize,
                            store::kBoardRecordSize);
      };
      ASSERT_EQ(back.size(), binaries[records].size());
      EXPECT_NE(record(back, free_place), record(binaries[records], free_place)) << mode;
      for (int place : placed)
        EXPECT_EQ(record(back, place), record(binaries[records], place)) << mode << place;
      binaries[records] = back;
    }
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
