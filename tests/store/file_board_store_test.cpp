// File entries, the entry handle and alias lists on a temporary drive C:.
#include "store/file_board_store.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/fault_injection.h"
#include "support/temp_tree.h"

namespace {

using store::EntryHandle;
using store::FileEntry;
using testing_support::ScopedDrives;
using testing_support::TempTree;

// Builds a 128-byte entry by hand: the erased flag at byte 0, the name from byte 5, the alias's
// board and number at bytes 88 and 90. The name needs no NUL of its own, as the entry starts out
// zeroed, but it must end before byte 88. The two numbers are copied in the byte order of the
// machine that runs the test.
std::string entry_bytes(const char* name, std::uint8_t erased = 0, std::int16_t alias_board = 0,
                        std::int16_t alias_number = 0) {
  std::string entry(128, '\0');
  entry[0] = static_cast<char>(erased);
  std::memcpy(&entry[5], name, std::strlen(name));
  std::memcpy(&entry[88], &alias_board, 2);
  std::memcpy(&entry[90], &alias_number, 2);
  // Each remaining byte holds its own offset, so a byte that is lost or moved by a rewrite shows.
  for (std::size_t i = 92; i < 128; ++i) entry[i] = static_cast<char>(i);
  return entry;
}

// Boards 3 and 7 lie on drive C:, which is the temporary tree, and have empty directories there.
// Each test adds the entry files or alias lists it needs.
class FileBoardStore : public ::testing::Test {
 protected:
  FileBoardStore() {
    for (int b : {3, 7}) boards[b].drive = 'C';
    tree.make_directory("FILE/FILE003");
    tree.make_directory("FILE/FILE007");
  }
  std::string alias_list(const char* board, int n) {
    return tree.read_file(std::string("FILE/") + board + "/" + store::numbered_file_name(n, "ALS"));
  }
  TempTree tree;
  ScopedDrives drives{{{'A', "/"}, {'C', tree.root()}}};
  store::FileBoardTree boards;  // labels FILE001 ... by default
};

// The file is 300 bytes long, which is two entries of 128 and 44 bytes over, so the count is 2.
// Entry numbers start at 1, hence 2 is the last that loads.
TEST_F(FileBoardStore, CountsWholeEntriesAndLoadsOnlyThem) {
  tree.write_file("FILE/FILE003/FHEADER.DAT",
                  entry_bytes("A.LZH") + entry_bytes("B.LZH") + std::string(44, '\0'));
  store::scan_file_entries(boards[3]);
  EXPECT_EQ(boards[3].file_count, 2);
  EntryHandle handle(boards);
  ASSERT_EQ(handle.load(3, 2, false), 0);
  EXPECT_EQ(handle.entry().file_name.view(), "B.LZH");
  EXPECT_EQ(handle.number(), 2);
  EXPECT_TRUE(handle.holds_stream());
  EXPECT_EQ(handle.load(3, 3, false), -1);
  // A failed load also lets go of the stream the earlier load held, so the write below has nothing
  // to write to and the board's use count is back at 0.
  EXPECT_FALSE(handle.holds_stream());
  EXPECT_EQ(handle.write(), -1);
  EXPECT_EQ(boards[3].header_stream.use_count(), 0);
}

TEST_F(FileBoardStore, FollowsAnAliasOneStep) {
  // Board 7 entry 1 is an alias of board 3 entry 2, which is itself an alias
  // of board 3 entry 1.
  tree.write_file("FILE/FILE003/FHEADER.DAT",
                  entry_bytes("REAL.LZH") + entry_bytes("MID.LZH", 0, 3, 1));
  // The alias is marked erased and its target is not. After the jump entry() shows the target, so
  // the alias's own flag can only be asked for through reached_from_erased().
  tree.write_file("FILE/FILE007/FHEADER.DAT", entry_bytes("ALIAS.LZH", 1, 3, 2));
  EntryHandle handle(boards);
  ASSERT_EQ(handle.load(7, 1, true), 0);
  EXPECT_EQ(handle.board(), 3);
  EXPECT_EQ(handle.number(), 2);
  // MID.LZH, not REAL.LZH: the second alias is loaded as an ordinary entry.
  EXPECT_EQ(handle.entry().file_name.view(), "MID.LZH");
  EXPECT_EQ(handle.reached_from_board(), 7);
  EXPECT_EQ(handle.reached_from_number(), 1);
  EXPECT_EQ(handle.reached_from_erased(), 1);
  EXPECT_EQ(boards[7].header_stream.use_count(), 0);  // the alias's board was released
  EXPECT_EQ(boards[3].header_stream.use_count(), 1);

  // With false the alias itself is loaded and not followed.
  ASSERT_EQ(handle.load(7, 1, false), 0);
  EXPECT_EQ(handle.entry().file_name.view(), "ALIAS.LZH");
}

TEST_F(FileBoardStore, WritesAnEntryInPlaceKeepingEveryByte) {
  std::string original = entry_bytes("A.LZH") + entry_bytes("B.LZH");
  tree.write_file("FILE/FILE003/FHEADER.DAT", original);
  EntryHandle handle(boards);
  ASSERT_EQ(handle.load(3, 2, false), 0);
  handle.entry().erased = 1;
  ASSERT_EQ(handle.write(), 0);
  // The stream is released before the file is read back, so that the comparison sees the finished
  // file.
  handle.release();
  std::string expected = original;
  // Entry 2 starts at byte 128 with its erased flag; no other byte may differ.
  expected[128] = 1;
  EXPECT_EQ(tree.read_file("FILE/FILE003/FHEADER.DAT"), expected);
}

TEST_F(FileBoardStore, SelectingNoBoardReleases) {
  EntryHandle handle(boards);
  // Board 0 counts as no board here, like the numbers outside the tree. Board 3 is selected anew
  // in each round, so that there is a stream to release.
  for (int b : {0, 256, -1}) {
    handle.select_board(3);
    ASSERT_TRUE(handle.holds_stream());
    handle.select_board(b);
    EXPECT_FALSE(handle.holds_stream()) << b;
    EXPECT_EQ(handle.write(), -1) << b;
  }
  EXPECT_EQ(boards[3].header_stream.use_count(), 0);
  EXPECT_EQ(handle.entry().uploader, -2);  // a blank entry
}

TEST_F(FileBoardStore, AliasLinesAreAddedAndRemoved) {
  EntryHandle target(boards), alias_a(boards), alias_b(boards);
  // Sets only board and number, so the alias functions can be tested without any entry file.
  target.set_identity(3, 5);
  alias_a.set_identity(3, 12);
  alias_b.set_identity(7, 4);
  // The label is padded to eight columns, a blank follows, and the number fills four columns from
  // the left: 13 characters in all.
  EXPECT_EQ(alias_b.alias_line(), "FILE007  4   ");
  EXPECT_EQ(target.alias_list_path(), "C:\\FILE\\FILE003\\FILE0005.ALS");
  ASSERT_EQ(store::add_alias_line(target, alias_a), 0);  // creates the list
  EXPECT_EQ(alias_list("FILE003", 5), "FILE003  12  \r\n");
  ASSERT_EQ(store::add_alias_line(target, alias_b), 0);
  ASSERT_EQ(store::add_alias_line(target, alias_a), 0);

  // alias_a was added twice, and after this one call none of its lines is left, only that of
  // alias_b.
  ASSERT_EQ(store::remove_alias_line(target, alias_a), 0);
  EXPECT_EQ(alias_list("FILE003", 5), "FILE007  4   \r\n");
  // The scratch copy is deleted once the rewrite has succeeded.
  EXPECT_FALSE(tree.exists("FILE/FILE003/FILE0005.$$$"));

  EntryHandle missing(boards);
  missing.set_identity(3, 6);
  EXPECT_EQ(store::remove_alias_line(missing, alias_a), -1);  // no list: nothing written
  EXPECT_FALSE(tree.exists("FILE/FILE003/FILE0006.ALS"));
}

TEST_F(FileBoardStore, AFailedRewriteKeepsTheListInItsScratchCopy) {
  const std::string list = "FILE003  12  \r\nFILE007  4   \r\n";
  tree.write_file("FILE/FILE003/FILE0005.ALS", list);
  EntryHandle target(boards), alias(boards);
  target.set_identity(3, 5);
  alias.set_identity(3, 12);
  {
    // The first write fills the scratch copy; the second, the rewritten list, fails.
    platform::fault_injection::Countdown fail_write(platform::fault_injection::Operation::write, 2);
    EXPECT_EQ(store::remove_alias_line(target, alias), -1);
  }
  // The complete old list is still in the scratch copy, so a rewrite that breaks off does not lose
  // the aliases.
  EXPECT_EQ(tree.read_file("FILE/FILE003/FILE0005.$$$"), list);
}

// Empty lines are passed over without being returned. A line of 100 characters comes back as its
// first 79, and the other 21 are dropped and not returned as a further line. The last line counts
// although no line end follows it.
TEST_F(FileBoardStore, AliasListReaderSkipsEmptyLinesAndCutsLongOnes) {
  std::string long_line(100, 'x');
  tree.write_file("FILE/FILE003/FILE0001.ALS",
                  "\r\nFILE003  1   \r\n\r\n" + long_line + "\r\nlast");
  auto reader = store::AliasListReader::open("C:\\FILE\\FILE003\\FILE0001.ALS");
  ASSERT_NE(reader, nullptr);
  std::string line;
  ASSERT_TRUE(reader->next(line));
  EXPECT_EQ(line, "FILE003  1   ");
  ASSERT_TRUE(reader->next(line));
  EXPECT_EQ(line, std::string(79, 'x'));
  ASSERT_TRUE(reader->next(line));
  EXPECT_EQ(line, "last");
  EXPECT_FALSE(reader->next(line));
}

TEST(FileBoardTreeScan, ReadingARecordCountsItsEntries) {
  TempTree tree;
  ScopedDrives drives{{{'A', tree.root()}}};
  testing_support::ScopedCurrentDirectory here(tree.root());
  store::FileBoardTree boards;
  // With false the scan stays on, and reading the record also counts the entries in the board's
  // directory.
  boards.set_file_names("FBOARD.BIN", "FCHAIN.BIN", false);
  ASSERT_EQ(boards.write_record(2), 0);
  boards.close_record_file();
  // 384 bytes make three entries; entries that are all zero are counted like others.
  tree.write_file("FILE/FILE002/FHEADER.DAT", std::string(128 * 3, '\0'));
  ASSERT_EQ(boards.read_record(2), 0);
  EXPECT_EQ(boards[2].file_count, 3);
}

}  // namespace

TEST(AliasLine, NamesTheFirstBoardWithItsLabelAndTheNumberFromColumnTen) {
  store::FileBoardTree boards;      // default labels FILE000 ... FILE255
  boards[20].label.assign("ヂ01");  // 0x83 0x61: no case of "ア01"
  boards[21].label.assign("ア01");  // 0x83 0x41
  const struct {
    const char* line;
    int board;
    int number;
  } cases[] = {
      {"FILE007  12  ", 7, 12},             // as the store writes it
      {"file003  -4", 3, -4},               // case ignored, a sign as atoi reads it
      {"FILE003  X9", 3, 0},                // no digits at column 10
      {"FILE00312345", -1, 345},            // no blank: the label is 8 characters
      {"NOWHERE  5", -1, 5},                // no such board
      {"FILE002  99999999999", 2, 999999},  // long digits never wrap to an entry
      {"FILE002", 2, 0},
      {"ア01     6", 21, 6},  // a second byte is no letter
  };
  for (const auto& c : cases) {
    const store::AliasLineTarget target = store::alias_line_target(boards, c.line);
    EXPECT_EQ(target.board, c.board) << c.line;
    EXPECT_EQ(target.number, c.number) << c.line;
  }
}
