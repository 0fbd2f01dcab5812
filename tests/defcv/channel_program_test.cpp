// Black-box tests of KZDEFCV mode C: CHANNEL.DEF and CHANNEL.BIN compared byte
// for byte with fixtures built apart from the program, and what it prints.
#include <gtest/gtest.h>
#include <utime.h>

#include "defcv/run_defcv.h"
#include "support/temp_tree.h"

namespace {

using testing_support::DefcvRun;
using testing_support::read_fixture;
using testing_support::run_defcv;
using testing_support::TempTree;

using testing_support::kBanner;
const std::string kToBinary = kBanner + "Converting 'CHANNEL.DEF' to 'CHANNEL.BIN'\n";

// The progress marks "#first\r" ... "#last\r" of the lines fetched.
std::string marks(int first, int last) {
  // Both ends are included: marks(1, 2) is "#1\r#2\r". A mark gives the number of lines fetched so
  // far, so #n stands before any message about line n + 1, and a definition of 14 lines shows #0
  // to #14, the last one from the attempt that finds the end.
  std::string text;
  for (int n = first; n <= last; ++n) text += "#" + std::to_string(n) + "\r";
  return text;
}

using ChannelConversion = testing_support::DefcvInTempHome;

// Both fixtures go through one directory. On the second pass the CHANNEL.DEF of the first is still
// there, and -c lets it be replaced whatever the file times say.
TEST_F(ChannelConversion, BinaryToTextWritesTheCommentedDefinition) {
  for (std::string name : {"channel_defaults", "channel_varied"}) {
    tree.write_file("CHANNEL.BIN", read_fixture(name + ".BIN"));
    DefcvRun result = run("-c -t c");
    EXPECT_EQ(result.exit_code, 0) << name;
    EXPECT_EQ(result.output,
              kBanner + "Converting 'CHANNEL.BIN' to 'CHANNEL.DEF'\n\nComplete convert\n");
    EXPECT_EQ(tree.read_file("CHANNEL.DEF"), read_fixture(name + ".DEF")) << name;
  }
}

// The varied fixture holds levels of 8 (prohibited), quoted commands, a speed
// above 2^31 and negative times; all of them convert back without an error.
TEST_F(ChannelConversion, TextToBinaryGivesBackTheRecords) {
  for (std::string name : {"channel_defaults", "channel_varied"}) {
    tree.write_file("CHANNEL.DEF", read_fixture(name + ".DEF"));
    DefcvRun result = run("-c c");
    EXPECT_EQ(result.exit_code, 0) << name;
    // Looked for in the output because a warning is not counted as an error and would not show in
    // the exit code.
    EXPECT_EQ(result.output.find("Error"), std::string::npos) << name;
    EXPECT_EQ(result.output.find("Warning"), std::string::npos) << name;
    EXPECT_TRUE(result.output.ends_with("\rComplete convert\n\n")) << name;
    EXPECT_EQ(tree.read_file("CHANNEL.BIN"), read_fixture(name + ".BIN")) << name;
  }
}

TEST_F(ChannelConversion, EmptyDefinitionWritesTenDefaultRecords) {
  tree.write_file("CHANNEL.DEF", "");
  DefcvRun result = run("c");
  EXPECT_EQ(result.exit_code, 0);
  // Only #0 appears: the first fetch already finds the end, which is allowed between blocks.
  // Without -b or -t the run converts to binary.
  EXPECT_EQ(result.output, kToBinary + "#0\rComplete convert\n\n");
  EXPECT_EQ(tree.read_file("CHANNEL.BIN"), read_fixture("channel_defaults.BIN"));
}

// One hand-written block, with comments and blank lines between its lines, a
// command cut at 16 bytes, a quoted command and a level of 8.
TEST_F(ChannelConversion, OneBlockFillsChannelOneAndTheRestKeepDefaults) {
  tree.write_file("CHANNEL.DEF", read_fixture("channel_one_block.DEF"));
  DefcvRun result = run("c");
  EXPECT_EQ(result.exit_code, 0);
  // Lines are counted as they stand in the file, comments and blank ones included, so the marks
  // reach #20 although a block has only 14 values.
  EXPECT_EQ(result.output, kToBinary + marks(0, 20) + "Complete convert\n\n");
  EXPECT_EQ(tree.read_file("CHANNEL.BIN"), read_fixture("channel_one_block.BIN"));
}

TEST_F(ChannelConversion, BlocksAfterTheTenthAreNotRead) {
  std::string ten = read_fixture("channel_varied.DEF");
  // The eleventh block is valid and differs from the others, so reading it in place of an earlier
  // channel would change the file compared below.
  tree.write_file("CHANNEL.DEF", ten + read_fixture("channel_one_block.DEF"));
  DefcvRun result = run("c");
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(tree.read_file("CHANNEL.BIN"), read_fixture("channel_varied.BIN"));
}

TEST_F(ChannelConversion, ErrorsAreReportedAndNothingIsWritten) {
  tree.write_file("CHANNEL.BIN", "keep");
  // Puts the old output far back in time; the definition written next is newer and the run gets
  // past the time comparison without -c.
  set_mtime("CHANNEL.BIN", 1000);
  tree.write_file("CHANNEL.DEF",
                  "maybe\r\noff\r\nfast\r\nATZ\r\nATQ\r\nATA\r\n30\r\n3\r\n"
                  "0101x\r\non\r\non\r\n9\r\nx\r\n0\r\n");
  DefcvRun result = run("c");
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_EQ(result.output, kToBinary + "#0\rError CHANNEL.DEF 1: Switch must be 'on' or 'off'\n" +
                               marks(1, 2) + "Error CHANNEL.DEF 3: Illegal long 'fast'\n" +
                               marks(3, 8) +
                               "Warning CHANNEL.DEF 9: Short timetable '0101x'\n"
                               "Error CHANNEL.DEF 9: Timetable must be 1 or 0\n" +
                               marks(9, 11) + "Error CHANNEL.DEF 12: Level must be 1-7\n" +
                               "#12\rError CHANNEL.DEF 13: Integer expected\n" + marks(13, 14) +
                               "*** 5 errors in CHANNEL.DEF ***\n"
                               "Complete convert\n\n");
  EXPECT_EQ(tree.read_file("CHANNEL.BIN"), "keep");
}

TEST_F(ChannelConversion, BlockCutShortStopsTheRun) {
  const std::string eight_lines = "on\noff\n9600\nATZ\nATQ\nATA\n30\n3\n";
  const std::string end = "ファイルが途中で終わっています。異常終了します。\n";
  struct Case {
    std::string definition;
    std::string output;
  } cases[] = {
      {"on\noff\n9600\n", kToBinary + marks(0, 3) + end},
      // Line 9 accepts the end: its empty value is parsed before line 10 fails.
      {eight_lines,
       kToBinary + marks(0, 8) + "Warning CHANNEL.DEF 9: Short timetable ''\n" + "#9\r" + end},
      // A last line without a line end is not used.
      {eight_lines + "000000000000000000000000\non\non\n1\n1\n0", kToBinary + marks(0, 13) + end},
  };
  for (const Case& c : cases) {
    // The cases can share one directory without -c because none leaves a CHANNEL.BIN whose time
    // could be compared.
    tree.write_file("CHANNEL.DEF", c.definition);
    DefcvRun result = run("c");
    EXPECT_EQ(result.exit_code, 255);
    EXPECT_EQ(result.output, c.output);
    EXPECT_FALSE(tree.exists("CHANNEL.BIN"));
  }
}

TEST_F(ChannelConversion, UnreadableBinaryLeavesTheDefinitionAlone) {
  tree.write_file("CHANNEL.DEF", "keep me");
  for (std::string binary : {std::string(), read_fixture("channel_varied.BIN").substr(0, 1000)}) {
    if (!binary.empty()) tree.write_file("CHANNEL.BIN", binary);
    DefcvRun result = run("-c -t c");
    EXPECT_EQ(result.exit_code, 255);
    EXPECT_EQ(result.output, kBanner + "CHANNEL.BIN が読めません。異常終了します。");
    EXPECT_EQ(tree.read_file("CHANNEL.DEF"), "keep me");
  }
}

TEST_F(ChannelConversion, UnwritableBinaryIsFatal) {
  tree.write_file("CHANNEL.DEF", "");
  tree.make_directory("CHANNEL.BIN");
  DefcvRun result = run("c");
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_EQ(result.output, kToBinary + "#0\rCHANNEL.BIN が書けません。異常終了します。");
  EXPECT_EQ(result.errors, "CHANNEL.BIN は通常のファイルではないので書き換えません。\n");
}

TEST_F(ChannelConversion, NewerOutputIsNotOverwritten) {
  tree.write_file("CHANNEL.DEF", "");
  tree.write_file("CHANNEL.BIN", "keep");
  // Times are set outright, since two files written one after the other may carry the same time.
  set_mtime("CHANNEL.DEF", 1000);
  set_mtime("CHANNEL.BIN", 2000);
  DefcvRun to_binary = run("-b c");
  EXPECT_EQ(to_binary.exit_code, 255);
  EXPECT_EQ(to_binary.output,
            "CHANNEL.DEF より CHANNEL.BIN の方が新しいファイルです\n"
            "日時照合無しで CHANNEL.BIN を作成する場合は -c を付けて下さい\n");
  EXPECT_EQ(tree.read_file("CHANNEL.BIN"), "keep");

  // Now the definition is the newer file, 3000 against 2000, so the opposite direction is refused:
  // the check protects whichever file would be the output.
  set_mtime("CHANNEL.DEF", 3000);
  DefcvRun to_text = run("-t c");
  EXPECT_EQ(to_text.exit_code, 255);
  EXPECT_EQ(to_text.output,
            "CHANNEL.BIN より CHANNEL.DEF の方が新しいファイルです\n"
            "日時照合無しで CHANNEL.DEF を作成する場合は -c を付けて下さい\n");
  EXPECT_EQ(tree.read_file("CHANNEL.DEF"), "");
}

}  // namespace
