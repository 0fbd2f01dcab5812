// Bad board data and user records: MHEADER.DAT, FHEADER.DAT with its alias
// entries and alias lists, and ID.DAT, each empty, one byte short, one record
// too long, garbage, or with links that loop. The readers give their specified
// results, never index outside a record, and change only the files their
// operation owns.
//
// The maintenance phases (message pruning, file compaction) will add their
// rows here when they are written: each phase run on every file of these
// tables, a thread that loops included, and expected to change nothing but
// the board's own files, the home's files and ID.DAT.
#include <memory>
#include <string>
#include <vector>

#include "robustness_fixture.h"
#include "store/board_file.h"
#include "store/board_message.h"
#include "store/file_board_store.h"
#include "store/message_board_store.h"
#include "store/user_records.h"

namespace robustness {
namespace {

std::string header(int number, int thread_root = 0, int thread_next = 0) {
  std::string bytes(store::kMessageHeaderSize, '\0');
  put16(bytes, 1, number);
  put16(bytes, 185, thread_root);
  put16(bytes, 189, thread_next);
  return bytes;
}

TEST_F(Robustness, HeaderScanFindsOnlyTheRangeTheFileHolds) {
  const std::string three = header(5, 5, 6) + header(6, 5, 7) + header(7, 5, 0);
  struct Case {
    const char* name;
    std::string bytes;
    store::MessageRange range;
    int count;
  } cases[] = {
      {"empty", "", {0, 0, -1}, 0},
      // The last 256 bytes start at 511: the number is read across the cut.
      {"one byte short", three.substr(0, three.size() - 1), {5, 0x0700, 1}, 2},
      {"one record too long", three + header(8), {5, 8, 3}, 4},
      // Numbers no host writes: counted all the same, within the file.
      {"garbage numbers", header(-5) + header(30000), {-5, 30000, 1}, 2},
      {"wrapped past the file", header(9999) + header(1) + header(9000), {9999, 9000, 2}, 3},
      // A thread whose links go round in a circle: the scan reads only the
      // first and the last record.
      {"thread that loops", header(5, 5, 6) + header(6, 5, 5), {5, 6, 1}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    workspace().write("a/MESS/MESS001/MHEADER.DAT", c.bytes);
    remember();
    auto boards = std::make_unique<store::MessageBoardTree>();
    store::MessageBoardRecord& board = (*boards)[1];
    store::scan_message_headers(board);
    EXPECT_EQ(board.first_number, c.range.first_number);
    EXPECT_EQ(board.last_number, c.range.last_number);
    EXPECT_EQ(board.last_position, c.range.last_position);
    EXPECT_EQ(board.message_count(), c.count);
    for (int n = -1; n <= 10000; ++n) {
      int position = board.position_of_number(n);
      if (position == -1) continue;
      ASSERT_GE(position, 0) << n;
      ASSERT_EQ(board.number_at_position(position), n);
    }
    EXPECT_EQ(workspace().read("a/MESS/MESS001/MHEADER.DAT"), c.bytes);
    EXPECT_EQ(changes_outside({}), std::vector<std::string>{});
  }
}

std::string entry(const char* name, int alias_board = 0, int alias_number = 0) {
  std::string bytes(store::kFileEntrySize, '\0');
  put32(bytes, 1, 3);
  bytes.replace(5, std::string_view(name).size(), name);
  put16(bytes, 88, alias_board);
  put16(bytes, 90, alias_number);
  return bytes;
}

TEST_F(Robustness, FileEntriesLoadWithinTheFileAndAliasesAreFollowedOnce) {
  // Entries 1 and 2 stand for each other; 3 stands for a board that cannot
  // exist, 4 for an entry past the end, 5 for board -1.
  const std::string entries = entry("A.LZH", 1, 2) + entry("B.LZH", 1, 1) + entry("C.LZH", 300, 1) +
                              entry("D.LZH", 1, 99) + entry("E.LZH", -1, -1);
  struct Case {
    const char* name;
    std::string bytes;
    int count;
    std::vector<int> loadable;  // entries that load with follow
  } cases[] = {
      {"empty", "", 0, {}},
      {"one byte short", entries.substr(0, 2 * store::kFileEntrySize - 1), 1, {}},
      {"aliases that loop or point nowhere", entries, 5, {1, 2}},
      {"one record too long", entries + entry("F.LZH"), 6, {1, 2, 6}},
      {"garbage", garbage(3 * store::kFileEntrySize + 5), 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    workspace().write("a/FILE/FILE001/FHEADER.DAT", c.bytes);
    remember();
    auto boards = std::make_unique<store::FileBoardTree>();
    store::scan_file_entries((*boards)[1]);
    EXPECT_EQ((*boards)[1].file_count, c.count);
    store::EntryHandle handle(*boards);
    std::vector<int> loadable;
    for (int n = 0; n <= c.count + 1; ++n) {
      if (handle.load(1, n, true) != 0) {
        EXPECT_FALSE(handle.holds_stream());
        EXPECT_EQ(handle.write(), -1);
        continue;
      }
      loadable.push_back(n);
      EXPECT_EQ(handle.reached_from_number(), n);
      EXPECT_EQ(handle.write(), 0);
    }
    if (c.name != std::string("garbage")) {
      EXPECT_EQ(loadable, c.loadable);
    }
    handle.release();
    EXPECT_EQ((*boards)[1].header_stream.use_count(), 0);
    EXPECT_EQ(workspace().read("a/FILE/FILE001/FHEADER.DAT"), c.bytes);
    EXPECT_EQ(changes_outside({}), std::vector<std::string>{});
  }
}

TEST_F(Robustness, AliasListLinesAreBoundedAndRemovingOneKeepsTheRest) {
  const std::string alias = "FILE002  7   ";
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> kept;
  } cases[] = {
      {"empty", "", {}},
      {"300-byte line", std::string(300, 'X') + "\r\n" + alias + "\r\n", {std::string(79, 'X')}},
      {"NUL bytes and empty lines",
       std::string("A\0B\r\n\r\n\n", 8) + alias + "\r\n",
       {std::string("A\0B", 3)}},
      {"lone lead byte at a line end", "FILE003 \x83\r\n" + alias, {"FILE003 \x83"}},
      {"no line end and Ctrl-Z",
       alias + "\r\nFILE004  1   \x1A" + "FILE005  1   \r\n",
       {"FILE004  1   "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    workspace().write("a/FILE/FILE001/FILE0001.ALS", c.bytes);
    remember();
    auto boards = std::make_unique<store::FileBoardTree>();
    store::EntryHandle target(*boards);
    store::EntryHandle removed(*boards);
    target.set_identity(1, 1);
    removed.set_identity(2, 7);
    ASSERT_EQ(removed.alias_line(), alias);
    EXPECT_EQ(store::remove_alias_line(target, removed), 0);
    std::vector<std::string> lines;
    auto reader = store::AliasListReader::open(target.alias_list_path());
    ASSERT_NE(reader, nullptr);
    for (std::string line; reader->next(line);) lines.push_back(line);
    EXPECT_EQ(lines, c.kept);
    EXPECT_FALSE(workspace().exists("a/FILE/FILE001/FILE0001.$$$"));
    EXPECT_EQ(changes_outside({"a/FILE/FILE001/FILE0001.ALS"}), std::vector<std::string>{});
  }
}

std::string user(std::int32_t number, int board, int pointer) {
  std::string bytes(store::kUserRecordSize, '\0');
  put32(bytes, 0, number);
  put16(bytes, store::user_layout::read_pointers + 2 * board, pointer);
  return bytes;
}

int pointer_of(const std::string& file, int record, int board) {
  std::size_t at = record * store::kUserRecordSize + store::user_layout::read_pointers + 2 * board;
  return static_cast<std::int16_t>(static_cast<std::uint8_t>(file[at]) |
                                   (static_cast<std::uint8_t>(file[at + 1]) << 8));
}

TEST_F(Robustness, ReadPointerAdjustmentTouchesOnlyRecordsThatCarryTheirNumber) {
  const std::string two = user(0, 4, 3) + user(1, 4, 40);
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<int> pointers;  // board 4 of each whole record afterwards
  } cases[] = {
      {"empty", "", {}},
      {"one byte short", two.substr(0, two.size() - 1), {0}},
      {"one record too long", two + user(2, 4, 12), {0, 30, 2}},
      {"tail of a record", two + "tail", {0, 30}},
      {"negative and foreign numbers",
       user(-1, 4, 50) + user(7, 4, 50) + user(2, 4, 50),
       {50, 50, 40}},
      {"garbage", garbage(2 * store::kUserRecordSize), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    workspace().write("a/BBS/ID.DAT", c.bytes);
    remember();
    store::UserRecordStore users;
    users.configure("A:\\BBS\\ID.DAT", "ZOAN", "GUEST", "SYSOP");
    EXPECT_EQ(store::adjust_read_pointers(users, 4, 10), 0);
    const std::string after = workspace().read("a/BBS/ID.DAT");
    ASSERT_EQ(after.size(), c.bytes.size());
    for (std::size_t n = 0; n < c.pointers.size(); ++n)
      EXPECT_EQ(pointer_of(after, static_cast<int>(n), 4), c.pointers[n]) << n;
    const std::size_t whole = c.bytes.size() / store::kUserRecordSize * store::kUserRecordSize;
    EXPECT_EQ(after.substr(whole), c.bytes.substr(whole));
    if (c.name == std::string("garbage")) {
      EXPECT_EQ(after, c.bytes);
    }
    EXPECT_EQ(changes_outside({"a/BBS/ID.DAT"}), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace robustness
