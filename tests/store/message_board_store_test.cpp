// The message files of a board on a temporary drive C:.
#include "store/message_board_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "platform/fault_injection.h"
#include "support/temp_tree.h"

namespace {

using store::MessageBoardRecord;
using testing_support::ScopedDrives;
using testing_support::TempTree;

// Builds headers of 256 bytes with the message number in bytes 1 and 2. The rest, apart from byte
// 0, is filled with 0x11, so a number read from a wrong place comes out as 0x1111.
std::string headers_with_numbers(std::initializer_list<int> numbers) {
  std::string file;
  for (int number : numbers) {
    std::string record(256, '\x11');
    record[0] = 0;
    std::int16_t n = static_cast<std::int16_t>(number);
    std::memcpy(&record[1], &n, 2);
    file += record;
  }
  return file;
}

// Works on a single record without a tree; its drive and label lead to MESS/MESS003 in the
// temporary tree. That directory is not made here, because one test needs it to be missing.
class MessageBoardStore : public ::testing::Test {
 protected:
  MessageBoardStore() {
    board.drive = 'C';
    board.label.assign("MESS003");
  }
  TempTree tree;
  ScopedDrives drives{{{'A', "/"}, {'C', tree.root()}}};
  MessageBoardRecord board;
};

TEST_F(MessageBoardStore, PathsFollowDriveAndLabel) {
  EXPECT_EQ(store::message_header_path(board), "C:\\MESS\\MESS003\\MHEADER.DAT");
  EXPECT_EQ(store::message_text_path(board), "C:\\MESS\\MESS003\\MTEXT.DAT");
  // Labels that are empty, dots only, or contain a separator or a colon would lead to another
  // directory than one below MESS. They give an empty path, and opening then returns null.
  for (const char* label : {"", ".", "..", "A\\B", "A/B", "C:X"}) {
    board.label.assign(label);
    EXPECT_EQ(store::message_header_path(board), "") << label;
    EXPECT_EQ(store::open_header_file(board), nullptr) << label;
  }
}

TEST_F(MessageBoardStore, ScanFindsTheRange) {
  // The count follows from the position of the last whole header and not from the numbers: 9998,
  // 9999, 1, 2 gives position 3 and count 4, although the last number is smaller than the first.
  // With 600 bytes two headers are whole, and byte 344 lies inside the second, so its filler is
  // read as 0x1111. 100 bytes do not hold one header and count as empty.
  struct {
    std::string headers;
    std::int16_t first, last, last_position;
    int count;
  } cases[] = {
      {"", 0, 0, -1, 0},
      {headers_with_numbers({5, 6, 7}), 5, 7, 2, 3},
      // 600 bytes: the last number is read from the 256 bytes at 344.
      {headers_with_numbers({5, 6}) + std::string(88, '\0'), 5, 0x1111, 1, 2},
      {headers_with_numbers({9998, 9999, 1, 2}), 9998, 2, 3, 4},
      {std::string(100, '\0'), 0, 0, -1, 0},
  };
  // The same record goes through all cases, so the empty ones also show that the range of the case
  // before is reset.
  for (const auto& c : cases) {
    tree.write_file("MESS/MESS003/MHEADER.DAT", c.headers);
    store::scan_message_headers(board);
    EXPECT_EQ(board.first_number, c.first) << c.headers.size();
    EXPECT_EQ(board.last_number, c.last) << c.headers.size();
    EXPECT_EQ(board.last_position, c.last_position) << c.headers.size();
    EXPECT_EQ(board.message_count(), c.count) << c.headers.size();
    // The scan closes the stream it opened.
    EXPECT_EQ(board.header_stream.use_count(), 0);
  }
}

// Scanning a board without a directory reports an empty range and leaves the disk alone. Once the
// directory exists, the same call creates an empty header file in it.
TEST_F(MessageBoardStore, MissingDirectoryIsNeverCreated) {
  store::scan_message_headers(board);
  EXPECT_EQ(board.last_position, -1);
  EXPECT_FALSE(tree.exists("MESS"));
  tree.make_directory("MESS/MESS003");
  store::scan_message_headers(board);
  EXPECT_TRUE(tree.exists("MESS/MESS003/MHEADER.DAT"));  // an existing directory gets one
  EXPECT_EQ(tree.read_file("MESS/MESS003/MHEADER.DAT"), "");
}

TEST_F(MessageBoardStore, AHeaderFileThatFailsToOpenIsNeverEmptied) {
  std::string headers = headers_with_numbers({5, 6});
  tree.write_file("MESS/MESS003/MHEADER.DAT", headers);
  {
    // Lets the first open fail although the file exists. Opening must then give up; creating the
    // file afresh, as for a missing one, would lose both headers.
    platform::fault_injection::Countdown fail_open(platform::fault_injection::Operation::open, 1);
    EXPECT_EQ(store::open_header_file(board), nullptr);
  }
  EXPECT_EQ(tree.read_file("MESS/MESS003/MHEADER.DAT"), headers);
}

TEST_F(MessageBoardStore, NestedOpensShareOneStream) {
  tree.make_directory("MESS/MESS003");
  platform::File* first = store::open_header_file(board);
  ASSERT_NE(first, nullptr);
  // The second open returns the same stream and only raises the use count to 2, so the first close
  // must not close the file for the other user.
  EXPECT_EQ(store::open_header_file(board), first);
  store::close_header_file(board);
  EXPECT_EQ(board.header_stream.use_count(), 1);
  EXPECT_NE(board.header_stream.file(), nullptr);
  store::close_header_file(board);
  // One close more than there were opens: the count stays at 0 and does not go below it.
  store::close_header_file(board);
  EXPECT_EQ(board.header_stream.use_count(), 0);
  EXPECT_EQ(board.header_stream.file(), nullptr);

  // The text file is opened apart from the header file and is created when it is missing.
  ASSERT_NE(store::open_text_file(board), nullptr);
  EXPECT_TRUE(tree.exists("MESS/MESS003/MTEXT.DAT"));
  store::close_text_file(board);
}

TEST_F(MessageBoardStore, HeadersReadAndWriteEveryByte) {
  std::string original = headers_with_numbers({5, 6});
  // Gives the second header a different value in nearly every byte, so that a field lost between
  // reading and writing shows.
  for (std::size_t i = 3; i < 256; ++i) original[256 + i] = static_cast<char>(i);
  tree.write_file("MESS/MESS003/MHEADER.DAT", original);
  platform::File* headers = store::open_header_file(board);
  ASSERT_NE(headers, nullptr);
  store::MessageHeader header;
  // Positions count from 0, so position 1 is the header with number 6, and position 2 is already
  // past the end.
  ASSERT_EQ(store::read_message_header(*headers, 1, header), 0);
  EXPECT_EQ(header.message_number, 6);
  EXPECT_EQ(store::read_message_header(*headers, 2, header), -1);
  // Reads the header again, so that the write does not depend on what the failed read left in it.
  ASSERT_EQ(store::read_message_header(*headers, 1, header), 0);
  header.thread_next = 0x0102;
  ASSERT_EQ(store::write_message_header(*headers, 1, header), 0);
  store::close_header_file(board);
  std::string expected = original;
  // The changed field lies at bytes 189 and 190 of the header, low byte first. Only these two may
  // differ.
  expected[256 + 189] = 0x02;
  expected[256 + 190] = 0x01;
  EXPECT_EQ(tree.read_file("MESS/MESS003/MHEADER.DAT"), expected);
}

TEST(MessageBoardTreeScan, ReadingARecordRefreshesItsRange) {
  TempTree tree;
  ScopedDrives drives{{{'A', tree.root()}}};
  testing_support::ScopedCurrentDirectory here(tree.root());
  store::MessageBoardTree boards;
  boards[1].label.assign("MESS001");
  // With false the scan stays on, so reading the record also fills in the range from the header
  // file.
  boards.set_file_names("MBOARD.BIN", "MCHAIN.BIN", false);
  ASSERT_EQ(boards.write_record(1), 0);
  boards.close_record_file();
  tree.write_file("MESS/MESS001/MHEADER.DAT", headers_with_numbers({3, 4}));
  ASSERT_EQ(boards.read_record(1), 0);
  EXPECT_EQ(boards[1].first_number, 3);
  EXPECT_EQ(boards[1].last_number, 4);

  boards.set_file_names("MBOARD.BIN", "MCHAIN.BIN", true);  // the converter's way
  boards[1].first_number = 0;
  ASSERT_EQ(boards.read_record(1), 0);
  // A scan would have set this to 3 again.
  EXPECT_EQ(boards[1].first_number, 0);
}

}  // namespace

namespace {

// A board directory may be a link that stays on its drive; one that leads off
// the drive is not followed, and nothing is created or read there.
TEST_F(MessageBoardStore, BoardDirectoryLinkedOffTheDriveIsRefused) {
  TempTree outside;
  outside.write_file("MTEXT.DAT", "outside");
  tree.make_directory("MESS/REAL");
  // MESS003, the board's own directory, leads to a tree outside drive C:. MESS005 leads to REAL
  // beside it, by a relative link that stays on the drive.
  ASSERT_EQ(symlink(outside.root().c_str(), tree.path("MESS/MESS003").c_str()), 0);
  ASSERT_EQ(symlink("REAL", tree.path("MESS/MESS005").c_str()), 0);
  EXPECT_EQ(store::open_header_file(board), nullptr);
  EXPECT_EQ(store::open_text_file(board), nullptr);
  // Opening the headers would create the file if the link were followed, so its absence shows that
  // the refusal came first.
  EXPECT_FALSE(outside.exists("MHEADER.DAT"));
  EXPECT_EQ(outside.read_file("MTEXT.DAT"), "outside");

  board.label.assign("MESS005");
  ASSERT_NE(store::open_header_file(board), nullptr);
  store::close_header_file(board);
  // The file appears in the directory the link points to, so a link within the drive is followed.
  EXPECT_TRUE(tree.exists("MESS/REAL/MHEADER.DAT"));
}

}  // namespace
