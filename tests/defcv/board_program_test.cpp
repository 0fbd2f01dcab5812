// Black-box tests of the board definition conversion (modes M and F): the
// files KZDEFCV writes are compared byte for byte with fixtures built from the
// record layouts and the definition texts, and the errors with their lines.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>
#include <memory>
#include <regex>

#include "defcv/run_defcv.h"
#include "store/board_message.h"
#include "store/maintenance_journal.h"
#include "support/temp_tree.h"

namespace {

using testing_support::DefcvRun;
using testing_support::read_fixture;
using testing_support::run_defcv;
using testing_support::TempTree;

using testing_support::kBanner;

// The output without the "#n\r" line progress marks of the definition reader.
std::string without_line_marks(const std::string& output) {
  // Takes out every mark wherever it stands: "#0\r#1\rPhase 1\n" becomes "Phase 1\n". The progress
  // lines of -t end in the same form ("Read MBOARD.BIN #0\r"), so the tests of that direction
  // compare the raw output instead.
  return std::regex_replace(output, std::regex("#[0-9]+\r"), "");
}

using BoardProgram = testing_support::DefcvInTempHome;

// Ties together the names one mode works with. The expected files are found by putting the prefix
// before the real name: "mess_" and "MBOARD.BIN" give the fixture mess_MBOARD.BIN.
struct Conversion {
  const char* mode;
  const char* definition;  // the file's name in the run
  const char* records;
  const char* chain;
  const char* fixture_prefix;  // of the expected record and chain files
};

// The test of the unfinished maintenance run tells the modes apart by the address of these
// objects, so they must be passed on by reference or pointer there, not copied.
const Conversion kMessage = {"m", "MESS.DEF", "MBOARD.BIN", "MCHAIN.BIN", "mess_"};
const Conversion kFile = {"f", "FILE.DEF", "FBOARD.BIN", "FCHAIN.BIN", "file_"};

TEST_F(BoardProgram, TextToBinaryBuildsRecordsAndChains) {
  struct Case {
    const Conversion& kind;
    const char* fixture;
    const char* converting;
  } cases[] = {
      {kMessage, "mess_tree.DEF", "Converting 'MESS.DEF' to 'MBOARD.BIN','MCHANIN.BIN'\n"},
      {kMessage, "mess_handwritten.DEF", "Converting 'MESS.DEF' to 'MBOARD.BIN','MCHANIN.BIN'\n"},
      {kFile, "file_tree.DEF", "Converting 'FILE.DEF' to 'FBOARD.BIN','FCHANIN.BIN'\n"},
      {kFile, "file_handwritten.DEF", "Converting 'FILE.DEF' to 'FBOARD.BIN','FCHANIN.BIN'\n"},
  };
  for (const Case& c : cases) {
    TempTree dir;
    dir.write_file(c.kind.definition, read_fixture(c.fixture));
    DefcvRun result = run_defcv(std::string("-b ") + c.kind.mode, dir.root(), dir.root());
    EXPECT_EQ(result.exit_code, 0) << c.fixture << "\n" << without_line_marks(result.output);
    EXPECT_EQ(without_line_marks(result.output),
              kBanner + c.converting + "Phase 1\nPhase 2\nComplete convert\n\n")
        << c.fixture;
    std::string prefix = c.kind.fixture_prefix;
    EXPECT_TRUE(dir.read_file(c.kind.records) == read_fixture(prefix + c.kind.records))
        << c.fixture;
    EXPECT_EQ(dir.read_file(c.kind.chain), read_fixture(prefix + c.kind.chain)) << c.fixture;

    // The files are a function of the text: whatever the old ones held (a
    // damaged record file, boards that the text no longer declares), places
    // without a block get their creation defaults.
    dir.write_file(c.kind.records, std::string(256 * 128, '\xA5'));
    dir.write_file(c.kind.chain, std::string(64, '\x01'));
    DefcvRun over_old = run_defcv(std::string("-c -b ") + c.kind.mode, dir.root(), dir.root());
    EXPECT_EQ(over_old.exit_code, 0) << c.fixture;
    EXPECT_TRUE(dir.read_file(c.kind.records) == read_fixture(prefix + c.kind.records))
        << c.fixture;
    EXPECT_EQ(dir.read_file(c.kind.chain), read_fixture(prefix + c.kind.chain)) << c.fixture;
  }
}

// Runs the other way from the same fixtures: the text expected here is the one that
// TextToBinaryBuildsRecordsAndChains converts, so together the two tests pin both directions to
// one pair of files.
TEST_F(BoardProgram, BinaryToTextWritesTheTreeInOrder) {
  struct Case {
    const Conversion& kind;
    const char* fixture;
    const char* upper;  // MESS / FILE, FBOARD / MBOARD, ... in the progress lines
    const char* board_letter;
    // How many blocks Phase 3 writes, the top section included. It is the highest mark expected,
    // as the marks run from 1: 7 gives #1 to #7.
    int places_written;
  } cases[] = {{kMessage, "mess_tree.DEF", "MESS", "M", 7},
               {kFile, "file_tree.DEF", "FILE", "F", 5}};
  for (const Case& c : cases) {
    TempTree dir;
    std::string prefix = c.kind.fixture_prefix;
    dir.write_file(c.kind.records, read_fixture(prefix + c.kind.records));
    dir.write_file(c.kind.chain, read_fixture(prefix + c.kind.chain));
    DefcvRun result = run_defcv(std::string("-t ") + c.kind.mode, dir.root(), dir.root());
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(dir.read_file(c.kind.definition), read_fixture(c.fixture));
    std::string letter = c.board_letter;
    std::string expected = kBanner + "Converting '" + letter + "BOARD.BIN','" + letter +
                           "CHAIN.BIN' to '" + c.kind.definition + "'\n";
    // Phase 1 reads all 256 records, free ones too, and marks them by board number from 0. Each
    // mark ends in a carriage return only, which is why the next expected text has to begin with a
    // line feed.
    for (int n = 0; n < 256; ++n)
      expected += "Phase 1 : Read " + letter + "BOARD.BIN #" + std::to_string(n) + "\r";
    expected += "\nPhase 2 : Read " + letter + "CHAIN.BIN\n";
    // Unlike Phase 1 this counts the blocks written, not board numbers: a tree holding boards 0,
    // 10 and 40 shows #1, #2 and #3.
    for (int n = 1; n <= c.places_written; ++n)
      expected += std::string("Phase 3 : Write ") + c.upper + ".DEF #" + std::to_string(n) + "\r";
    expected += "\nComplete convert\n";
    EXPECT_EQ(result.output, expected);
  }
}

TEST_F(BoardProgram, BinaryToTextStopsOnUnreadableFiles) {
  DefcvRun missing = run("-t m");
  EXPECT_EQ(missing.exit_code, 255);
  EXPECT_EQ(missing.output,
            kBanner + "Converting 'MBOARD.BIN','MCHAIN.BIN' to 'MESS.DEF'\n" +
                "Phase 1 : Read MBOARD.BIN #0\rMBOARD.BIN が読めません。異常終了します。");
  EXPECT_FALSE(tree.exists("MESS.DEF"));
  EXPECT_FALSE(tree.exists("MBOARD.BIN"));  // reading never creates it

  // A chain naming a child twice under one tree.
  tree.write_file("MBOARD.BIN", read_fixture("mess_MBOARD.BIN"));
  tree.write_file("MCHAIN.BIN", std::string("\0\0\x0a\0\x28\0\x0a\0\0\0", 10));
  DefcvRun doubled = run("-t m");
  EXPECT_EQ(doubled.exit_code, 255);
  const std::string tail =
      "\nPhase 2 : Read MCHAIN.BIN\n0 10\nｴﾗｰ5MCHAIN.BIN が読めません。異常終了します。";
  ASSERT_GE(doubled.output.size(), tail.size());
  EXPECT_EQ(doubled.output.substr(doubled.output.size() - tail.size()), tail);
  EXPECT_FALSE(tree.exists("MESS.DEF"));
}

TEST_F(BoardProgram, LoopingChainWritesEachPlaceOnce) {
  tree.write_file("MBOARD.BIN", read_fixture("mess_MBOARD.BIN"));
  // CHAT (10) lists PROG (40), which lists CHAT again.
  auto words = [](std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values) bytes += {static_cast<char>(v), '\0'};
    return bytes;
  };
  tree.write_file("MCHAIN.BIN", words({0, 10, 0, 10, 40, 0, 40, 10, 0}));
  DefcvRun result = run("-t m");
  EXPECT_EQ(result.exit_code, 0);
  // The top, CHAT and PROG, once each; the places that the chain no longer
  // reaches are named on standard error, as the way back resets them.
  EXPECT_TRUE(result.output.ends_with("Phase 3 : Write MESS.DEF #3\r\nComplete convert\n"))
      << result.output;
  EXPECT_NE(result.errors.find("] is in no tree: -b will reset its settings\n"), std::string::npos);
  EXPECT_EQ(result.output.find("Write MESS.DEF #4\r"), std::string::npos);
  // So the way back takes it without "Multiple declaration board".
  DefcvRun back = run("-c -b m");
  EXPECT_EQ(back.exit_code, 0) << back.output;
}

TEST_F(BoardProgram, ReferencesToBoardsWithoutABlockComeBackByNumber) {
  {
    // The file names set below have no directory, so the tree works in the current one. The
    // enclosing block ends this change before the converter is run.
    testing_support::ScopedCurrentDirectory here(tree.root());
    store::MessageBoardTree boards;
    boards.set_file_names("MBOARD.BIN", "MCHAIN.BIN", true);
    boards[0].is_tree = 1;
    boards[0].parent = 0;
    boards[0].label.assign("TOP");
    // For board 1 to get a block three things are set together: the use flag, its parent, and its
    // place in the child list of tree 0, from which the chain file is made.
    boards[1].in_use = 1;
    boards[1].parent = 0;
    boards.append_child(0, 1);
    // Board 9 is in use but free: it gets no block, yet board 1 jumps to it
    // and refuses replies to it.
    boards[9].in_use = 1;
    boards[1].default_jump = 9;
    boards[1].set_jump_reply_denied(9, true);
    // Records and chain are saved by separate calls and -t reads both, so each must succeed before
    // the converter runs.
    ASSERT_TRUE(boards.save().ok);
    ASSERT_EQ(boards.write_chain_file(), 0);
  }
  ASSERT_EQ(run("-t m").exit_code, 0);
  std::string definition = tree.read_file("MESS.DEF");
  // MESS009 is the default label of place 9, formed like MESS000 for place 0. No block declares
  // it, so a reference by that label could not be resolved on the way back; the text has to name
  // board 9 by its number.
  EXPECT_EQ(definition.find("MESS009"), std::string::npos);
  // With the old records gone, the jump and the refusal checked below can only have come through
  // the text. An existing record file keeps what the text does not carry and could hide a loss.
  std::remove(tree.path("MBOARD.BIN").c_str());
  DefcvRun back = run("-c -b m");
  ASSERT_EQ(back.exit_code, 0) << back.output;

  testing_support::ScopedCurrentDirectory here(tree.root());
  store::MessageBoardTree boards;
  boards.set_file_names("MBOARD.BIN", "MCHAIN.BIN", true);
  ASSERT_EQ(boards.read_record(1), 0);
  EXPECT_EQ(boards[1].default_jump, 9);
  EXPECT_TRUE(boards[1].jump_reply_denied(9));
  // The count shows that board 9 is the only one refused; a base taken the wrong way round would
  // pass the check above but refuse many more.
  EXPECT_EQ(boards[1].denied_jump_reply_count(), 1);
}

// One output newer than the definition is enough to stop the run, even an empty one and even when
// the record file does not exist yet.
TEST_F(BoardProgram, ChainNewerThanTheDefinitionIsNotOverwritten) {
  tree.write_file("MESS.DEF", read_fixture("mess_tree.DEF"));
  tree.write_file("MCHAIN.BIN", "");
  // Access and modification time in seconds since 1970, here in 2001. The chain file keeps the
  // time of its writing just now and so is clearly the newer one.
  struct utimbuf older = {1000000000, 1000000000};
  ASSERT_EQ(utime(tree.path("MESS.DEF").c_str(), &older), 0);
  DefcvRun result = run("-b m");
  EXPECT_EQ(result.exit_code, 255);
  // The comparison comes before anything else is printed: there is neither banner nor Converting
  // line.
  EXPECT_EQ(result.output,
            "MESS.DEF より MCHAIN.BIN の方が新しいファイルです\n"
            "日時照合無しで MCHAIN.BIN を作成する場合は -c を付けて下さい\n");
  EXPECT_FALSE(tree.exists("MBOARD.BIN"));
}

// Small definitions for the error cases. Lines 1-3 are the top section.
const std::string kTop = "Top\nTOP\nA\n";

// A tree block of mode M: the head and 9 lines; the label is the third line of
// the block, the parent the tenth.
std::string tree_block(const std::string& head, const std::string& label, const std::string& parent,
                       const std::string& name = "Tree") {
  return head + "\non\n" + label + "\n" + name + "\nA\n1\n1\non\non\n" + parent + "\n";
}

// A board block of mode M: the head and 14 lines, then any exception lines.
std::string board_block(const std::string& head, const std::string& label,
                        const std::string& parent, const std::string& exceptions = "") {
  return head + "\non\n" + label + "\nBoard\nA\n1\n1\non\non\n" + parent +
         "\non\n0\noff\noff\n+\n" + exceptions;
}

std::string error_line(int line, const std::string& text, const char* file = "MESS.DEF") {
  return "Error " + std::string(file) + " " + std::to_string(line) + ": " + text + "\n";
}

TEST_F(BoardProgram, ErrorsAreReportedWithTheirLinesAndNothingIsWritten) {
  struct Case {
    const char* what;
    std::string definition;
    std::string phase1_errors, phase2_errors;
    int count;
  } cases[] = {
      {"a place declared twice, place 0 included",
       kTop + tree_block("*1", "A", "TOP") + board_block("#1", "B", "TOP") +
           board_block("#0", "TOP", "TOP"),
       error_line(29, "Multiple declaration board"),
       error_line(14, "Multiple declaration board") + error_line(23, "Mother must be tree") +
           error_line(29, "Multiple declaration board") +
           error_line(31, "Multiple declaration label") + error_line(38, "Mother must be tree"),
       6},
      {"a label declared twice: Phase 1 knows only place 0's default label",
       kTop + tree_block("*1", "MESS000", "TOP") + board_block("#2", "top", "TOP") +
           board_block("#3", "mess000", "TOP"),
       error_line(6, "Multiple declaration label") + error_line(31, "Multiple declaration label"),
       error_line(16, "Multiple declaration label") + error_line(31, "Multiple declaration label"),
       4},
      {"too long labels count in both phases, a too long name once",
       "Top\nTOPTOPTOP\nA\n" + tree_block("*1", "ABCDEFGHI", "0", std::string(33, 'N')),
       error_line(2, "Too long label") + error_line(6, "Too long label"),
       error_line(2, "Too long label") + error_line(6, "Too long label") +
           error_line(7, "Too long Board Name"),
       5},
      {"bad references; a reference beginning with a digit is a number",
       kTop + board_block("#1", "A", "NOWHERE") + board_block("#2", "B", "300", "-GHOST\n") +
           board_block("#3", "C", "-1") + tree_block("*4", "1ST", "TOP") +
           board_block("#5", "E", "1ST"),
       "",
       error_line(13, "Undefined label") + error_line(28, "Too large number") +
           error_line(34, "Undefined label") + error_line(44, "Too short number") +
           error_line(69, "Mother must be tree"),
       5},
      {"the lowest of two places with one label is the one referred to",
       kTop + board_block("#3", "SAME", "TOP") + tree_block("*7", "same", "TOP") +
           board_block("#9", "X", "Same"),
       "", error_line(21, "Multiple declaration label") + error_line(38, "Mother must be tree"), 2},
      {"labels that differ in a double-byte character's second byte are two labels",
       kTop + board_block("#3", "ア01", "TOP") + tree_block("*7", "ヂ01", "TOP") +
           board_block("#9", "X", "ヂ01") + board_block("#8", "Y", "ア01"),
       "", error_line(53, "Mother must be tree"), 1},
      {"a number that names no place discards its block, in both phases",
       kTop + board_block("#256", "BIG", "TOP", "-A\n") + tree_block("*1", "A", "TOP") +
           board_block("#-3", "NEG", "A"),
       error_line(4, "Board number must be 0-255") + error_line(30, "Board number must be 0-255"),
       error_line(4, "Board number must be 0-255") + error_line(30, "Board number must be 0-255"),
       4},
  };
  for (const Case& c : cases) {
    TempTree dir;
    dir.write_file("MESS.DEF", c.definition);
    DefcvRun result = run_defcv("-b m", dir.root(), dir.root());
    EXPECT_EQ(result.exit_code, 255) << c.what;
    EXPECT_EQ(without_line_marks(result.output),
              kBanner + "Converting 'MESS.DEF' to 'MBOARD.BIN','MCHANIN.BIN'\nPhase 1\n" +
                  c.phase1_errors + "Phase 2\n" + c.phase2_errors + "*** " +
                  std::to_string(c.count) + " errors in MESS.DEF ***\n\n")
        << c.what;
    EXPECT_FALSE(dir.exists("MBOARD.BIN")) << c.what;
    EXPECT_FALSE(dir.exists("MCHAIN.BIN")) << c.what;
  }
}

// In contrast to the collected errors, these stop the reader on the spot: the output ends with the
// message, without a "*** n errors" line.
TEST_F(BoardProgram, FatalErrorsEndTheRun) {
  const std::string start = "Converting 'MESS.DEF' to 'MBOARD.BIN','MCHANIN.BIN'\nPhase 1\n";
  struct Case {
    const char* what;
    // The two cut blocks differ by one line. With its label the block gets through Phase 1 and
    // fails in Phase 2; without it Phase 1 already runs out of lines. The extra line is number 14,
    // after 3 lines of top section and 10 of the tree block.
    std::string definition;
    std::string output;  // after the Converting line
  } cases[] = {
      {"an extra line in a tree block", kTop + tree_block("*1", "A", "TOP") + "extra\n",
       "Phase 1\nPhase 2\n" + error_line(14, "'#' or '*' expected")},
      {"a block cut off in Phase 2", kTop + "*1\non\nA\n",
       "Phase 1\nPhase 2\nファイルが途中で終わっています。異常終了します。\n"},
      {"a block cut off in Phase 1", kTop + "*1\non\n",
       "Phase 1\nファイルが途中で終わっています。異常終了します。\n"},
      {"a tree without its number", kTop + "*x\n",
       "Phase 1\n" + error_line(4, "Tree number expected")},
      {"a board without its number", kTop + "#\n",
       "Phase 1\n" + error_line(4, "Board number expected")},
  };
  for (const Case& c : cases) {
    TempTree dir;
    dir.write_file("MESS.DEF", c.definition);
    DefcvRun result = run_defcv("-b m", dir.root(), dir.root());
    EXPECT_EQ(result.exit_code, 255) << c.what;
    EXPECT_EQ(without_line_marks(result.output),
              kBanner + "Converting 'MESS.DEF' to 'MBOARD.BIN','MCHANIN.BIN'\n" + c.output)
        << c.what;
    EXPECT_FALSE(dir.exists("MBOARD.BIN")) << c.what;
  }
}

// A maintenance run cut off on a board of the tree blocks writing its files
// until KZM has settled it; one of the other tree does not.
TEST_F(BoardProgram, UnfinishedMaintenanceRunBlocksWritingItsTree) {
  for (const Conversion* kind : {&kMessage, &kFile}) {
    TempTree dir;
    store::Journal journal;
    journal.board_kind = store::JournalBoardKind::message;
    const std::vector<std::uint8_t> bytes = store::encode_journal(journal);
    dir.write_file("KZM.JNL", std::string(bytes.begin(), bytes.end()));
    dir.write_file(kind->definition, read_fixture(kind->fixture_prefix + std::string("tree.DEF")));
    DefcvRun result = run_defcv(std::string("-b ") + kind->mode, dir.root(), dir.root());
    const bool blocked = kind == &kMessage;
    EXPECT_EQ(result.exit_code, blocked ? 255 : 0) << kind->mode;
    EXPECT_EQ(
        result.errors.find("KZM のメンテナンスが途中なのでセーブできません") != std::string::npos,
        blocked)
        << kind->mode;
    EXPECT_EQ(
        result.output.ends_with(std::string(kind->records) + " が書けません。異常終了します。"),
        blocked)
        << kind->mode;
    EXPECT_EQ(dir.exists(kind->records), !blocked) << kind->mode;
    EXPECT_EQ(dir.exists(kind->chain), !blocked) << kind->mode;
  }
}

// The record and chain files are one save: a chain file that is a link,
// that another process holds open, or that the disk has no room for leaves
// both files as they were, with the refusal's message and exit code.
TEST_F(BoardProgram, ARefusedOrFailedChainFileLeavesBothFilesAsTheyWere) {
  enum class Trouble { link, held_open, full_disk };
  for (const Conversion* kind : {&kMessage, &kFile}) {
    for (Trouble trouble : {Trouble::link, Trouble::held_open, Trouble::full_disk}) {
      SCOPED_TRACE(std::string(kind->mode) + " " + std::to_string(static_cast<int>(trouble)));
      TempTree dir;
      // A small disk of its own, with room for the record file's scratch but
      // not for the chain file's as well.
      const std::string home = dir.path("disk");
      dir.make_directory("disk");
      const bool mounted = trouble == Trouble::full_disk &&
                           mount("tmpfs", home.c_str(), "tmpfs", 0, "size=96k") == 0;
      if (trouble == Trouble::full_disk && !mounted) continue;  // not allowed to mount here
      const std::string old_records(32768, 'r');
      dir.write_file("disk/" + std::string(kind->definition),
                     read_fixture(kind->fixture_prefix + std::string("tree.DEF")));
      dir.write_file("disk/" + std::string(kind->records), old_records);
      dir.write_file("outside", "old chain");
      const std::string chain = home + "/" + kind->chain;
      if (trouble == Trouble::link) {
        ASSERT_EQ(symlink(dir.path("outside").c_str(), chain.c_str()), 0);
      } else {
        dir.write_file("disk/" + std::string(kind->chain), "old chain");
      }
      if (mounted) dir.write_file("disk/FILLER", std::string(6 * 4096, 'f'));
      std::unique_ptr<testing_support::FileHolder> holder;
      if (trouble == Trouble::held_open)
        holder = std::make_unique<testing_support::FileHolder>(chain);
      DefcvRun result = run_defcv(std::string("-c -b ") + kind->mode, home, home);
      holder.reset();
      const std::string why = trouble == Trouble::link ? "はシンボリックリンクなので書き換えません"
                              : trouble == Trouble::held_open ? "はプロセス "
                                                              : "が書けません";
      EXPECT_EQ(result.exit_code, 255);
      // Why is a notice; the failure line is the program's own.
      EXPECT_NE((result.errors + result.output).find(std::string(kind->chain) + " " + why),
                std::string::npos)
          << result.errors << result.output;
      EXPECT_TRUE(
          result.output.ends_with(std::string(kind->chain) + " が書けません。異常終了します。"))
          << result.output;
      EXPECT_TRUE(dir.read_file("disk/" + std::string(kind->records)) == old_records);
      EXPECT_EQ(trouble == Trouble::link ? dir.read_file("outside")
                                         : dir.read_file("disk/" + std::string(kind->chain)),
                "old chain");
      std::size_t names = 0;
      for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(home)) ++names;
      EXPECT_EQ(names, mounted ? 4u : 3u);  // nothing beside the files
      if (mounted) umount(home.c_str());
    }
  }
}

TEST_F(BoardProgram, FileBoardErrorsEndWithCompleteConvert) {
  // Tree blocks of mode F have 10 lines, board blocks 11; #1 names a board as its parent.
  tree.write_file("FILE.DEF", kTop +
                                  "#2\non\nB\nBoard\nA\n1\n1\non\non\nTOP\n1\noff\n"
                                  "*1\non\nT\nTree\nA\n1\n1\non\non\nB\n1\n");
  DefcvRun result = run("-b f");
  EXPECT_EQ(result.exit_code, 255);
  // Mode F closes with "Complete convert" even after errors, where mode M leaves it out. Only the
  // exit code and the missing record file tell that nothing was converted.
  EXPECT_EQ(without_line_marks(result.output),
            kBanner + "Converting 'FILE.DEF' to 'FBOARD.BIN','FCHANIN.BIN'\nPhase 1\nPhase 2\n" +
                error_line(25, "Mother must be tree", "FILE.DEF") +
                "*** 1 errors in FILE.DEF ***\nComplete convert\n\n");
  EXPECT_FALSE(tree.exists("FBOARD.BIN"));
}

}  // namespace
