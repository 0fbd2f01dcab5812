// Black-box tests of the KZDEFCV program: run in a temporary home, compare the
// files it writes and what it prints byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include "defcv/run_defcv.h"
#include "support/temp_tree.h"

namespace {

using testing_support::DefcvRun;
using testing_support::read_fixture;
using testing_support::run_defcv;
using testing_support::TempTree;

using testing_support::kBanner;

class DefcvProgram : public testing_support::DefcvInTempHome {
 protected:
  int mode_of(const std::string& name) {
    struct stat status {};
    stat(tree.path(name).c_str(), &status);
    return status.st_mode & 0777;
  }
};

TEST_F(DefcvProgram, UsageTextForBadCommandLines) {
  for (const char* arguments : {"", "-x s", "-?", "/? s", "x", "-b"}) {
    DefcvRun result = run(arguments);
    EXPECT_EQ(result.exit_code, 255) << arguments;
    EXPECT_EQ(result.output, read_fixture("usage.txt")) << arguments;
  }
}

TEST_F(DefcvProgram, DirectionGivenTwiceIsRefused) {
  for (const char* arguments : {"-b -b s", "-t -b s", "/T -t s"}) {
    DefcvRun result = run(arguments);
    EXPECT_EQ(result.exit_code, 255) << arguments;
    EXPECT_EQ(result.output, "Error ; -b と -t は同時に指定できません\n") << arguments;
  }
}

TEST_F(DefcvProgram, BinaryToTextWritesTheCommentedDefinition) {
  for (std::string name : {"fresh", "varied"}) {
    tree.write_file("KZ.BIN", read_fixture(name + "_KZ.BIN"));
    DefcvRun result = run("/T SYSTEM");
    EXPECT_EQ(result.exit_code, 0) << name;
    EXPECT_EQ(result.output, kBanner + "Converting 'KZ.BIN' to 'KZ.DEF'\n\nComplete convert\n");
    EXPECT_EQ(tree.read_file("KZ.DEF"), read_fixture(name + "_KZ.DEF")) << name;
    std::remove(tree.path("KZ.DEF").c_str());
  }
}

TEST_F(DefcvProgram, TextToBinaryGivesBackTheRecord) {
  for (std::string name : {"fresh", "varied"}) {
    tree.write_file("KZ.DEF", read_fixture(name + "_KZ.DEF"));
    DefcvRun result = run("-c s");
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_EQ(tree.read_file("KZ.BIN"), read_fixture(name + "_KZ.BIN")) << name;
  }
}

TEST_F(DefcvProgram, EmptyDefinitionGivesOnlyTheFormatWords) {
  tree.write_file("KZ.DEF", "");
  DefcvRun result = run("s");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output, kBanner + "Converting 'KZ.DEF' to 'KZ.BIN'\n#0\rComplete convert\n\n");
  std::string expected(2048, '\0');
  expected[0] = 0x28;
  expected[1] = 0x01;
  expected[2] = 0x01;
  EXPECT_EQ(tree.read_file("KZ.BIN"), expected);
}

TEST_F(DefcvProgram, ErrorsAreReportedPerLineAndNothingIsWritten) {
  tree.write_file("KZ.BIN", read_fixture("fresh_KZ.BIN"));
  set_mtime("KZ.BIN", 1000);
  tree.write_file("KZ.DEF",
                  "NETNAME ok\r\n"
                  "NOINPUT abc\r\n"
                  "; comment\r\n"
                  "BOGUS 1\r\n"
                  "T_TIME 1111\r\n"
                  "CLOCK maybe\r\n"
                  "NETNAME \"open\r\n");
  DefcvRun result = run("s");
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_EQ(result.output, kBanner +
                               "Converting 'KZ.DEF' to 'KZ.BIN'\n"
                               "#0\r#1\rError KZ.DEF 2: Illegal integer 'abc'\n"
                               "#2\r#3\rError KZ.DEF 4: Undefined command 'BOGUS'\n"
                               "#4\rWarning KZ.DEF 5: Short timetable '1111'\n"
                               "#5\rError KZ.DEF 6: Switch must be 'on' or 'off'\n"
                               "#6\rError KZ.DEF 7: Unterminated string\n"
                               "#7\r*** 4 errors in KZ.DEF ***\n\n");
  EXPECT_EQ(tree.read_file("KZ.BIN"), read_fixture("fresh_KZ.BIN"));
}

TEST_F(DefcvProgram, EndStopsTheConversionWithoutWriting) {
  tree.write_file("KZ.DEF", "NETNAME a\nEND\nBOGUS\n");
  DefcvRun result = run("s");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output, kBanner + "Converting 'KZ.DEF' to 'KZ.BIN'\n#0\r#1\r\n");
  EXPECT_FALSE(tree.exists("KZ.BIN"));
}

TEST_F(DefcvProgram, NewerOutputStopsUnlessDateCheckIsOff) {
  tree.write_file("KZ.DEF", "NETNAME a\n");
  tree.write_file("KZ.BIN", read_fixture("fresh_KZ.BIN"));
  set_mtime("KZ.DEF", 1000);
  set_mtime("KZ.BIN", 2000);
  DefcvRun refused = run("-b s");
  EXPECT_EQ(refused.exit_code, 255);
  EXPECT_EQ(refused.output,
            "KZ.DEF より KZ.BIN の方が新しいファイルです\n"
            "日時照合無しで KZ.BIN を作成する場合は -c を付けて下さい\n");
  EXPECT_EQ(tree.read_file("KZ.BIN"), read_fixture("fresh_KZ.BIN"));

  set_mtime("KZ.DEF", 3000);
  DefcvRun to_text_refused = run("-t s");
  EXPECT_EQ(to_text_refused.exit_code, 255);
  EXPECT_EQ(to_text_refused.output,
            "KZ.BIN より KZ.DEF の方が新しいファイルです\n"
            "日時照合無しで KZ.DEF を作成する場合は -c を付けて下さい\n");

  set_mtime("KZ.DEF", 2000);  // equal times pass
  EXPECT_EQ(run("-t s").exit_code, 0);
  set_mtime("KZ.BIN", 5000);
  EXPECT_EQ(run("-c -b s").exit_code, 0);
}

TEST_F(DefcvProgram, UnreadableInputsAreFatal) {
  DefcvRun no_definition = run("s");
  EXPECT_EQ(no_definition.exit_code, 255);
  EXPECT_EQ(no_definition.output, kBanner + "KZ.DEF が読めません。異常終了します。\n");

  tree.write_file("KZ.DEF", "keep me");
  tree.write_file("KZ.BIN", std::string(2047, 'x'));
  DefcvRun short_binary = run("-c -t s");
  EXPECT_EQ(short_binary.exit_code, 255);
  EXPECT_EQ(short_binary.output, kBanner + "KZ.BIN が読めません。異常終了します。\n");
  EXPECT_EQ(tree.read_file("KZ.DEF"), "keep me");
}

TEST_F(DefcvProgram, UnwritableDefinitionIsFatal) {
  tree.write_file("KZ.BIN", read_fixture("fresh_KZ.BIN"));
  tree.make_directory("KZ.DEF");  // a directory is never replaced
  DefcvRun result = run("-t s");
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_EQ(result.output,
            kBanner + "KZ.DEF は通常のファイルではないので書き換えません。異常終了します。\n");
}

TEST_F(DefcvProgram, NewFilesHoldingThePasswordAreOwnerOnly) {
  tree.write_file("KZ.DEF", "SECOND_PASS secret\n");
  ASSERT_EQ(run("s").exit_code, 0);
  EXPECT_EQ(mode_of("KZ.BIN"), 0600);
  std::remove(tree.path("KZ.DEF").c_str());
  ASSERT_EQ(run("-t s").exit_code, 0);
  EXPECT_EQ(mode_of("KZ.DEF"), 0600);

  // An existing wider one becomes owner-only at the next save.
  chmod(tree.path("KZ.DEF").c_str(), 0644);
  ASSERT_EQ(run("-c -t s").exit_code, 0);
  EXPECT_EQ(mode_of("KZ.DEF"), 0600);
}

TEST_F(DefcvProgram, SystemRecordLivesInTheHomeDirectory) {
  tree.make_directory("home");
  tree.make_directory("work");
  tree.write_file("work/KZ.DEF", "NETNAME here\n");
  DefcvRun result = run_defcv("s", tree.path("work"), tree.path("home"));
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(tree.exists("home/KZ.BIN"));
  EXPECT_FALSE(tree.exists("work/KZ.BIN"));
}

TEST_F(DefcvProgram, OutputFollowsAUtf8Locale) {
  DefcvRun result = run_defcv("-b -t s", tree.root(), tree.root(), "C.UTF-8");
  EXPECT_EQ(result.output,
            reinterpret_cast<const char*>(u8"Error ; -b と -t は同時に指定できません\n"));
}

}  // namespace
