// Board records: both disk layouts against independently built fixtures, the
// defaults, the read-time corrections and the record file's edge cases.
#include <gtest/gtest.h>

#include "store/board_file.h"
#include "store/board_message.h"
#include "support/temp_tree.h"

namespace {

using store::FileBoardTree;
using store::MessageBoardTree;
using testing_support::read_fixture;
using testing_support::ScopedCurrentDirectory;
using testing_support::TempTree;

// Each test starts in its own temporary directory with two trees whose record files are named
// relative to it. What a tree writes is therefore found by tree.read_file(), and a file planted
// with tree.write_file() is what the next read_record() sees.
class BoardRecordFile : public ::testing::Test {
 protected:
  BoardRecordFile() {
    // The third argument, true, switches the header scan off, so that reading a record touches
    // nothing but the record file.
    messages.set_file_names("MBOARD.BIN", "MCHAIN.BIN", true);
    files.set_file_names("FBOARD.BIN", "FCHAIN.BIN", true);
  }
  TempTree tree;
  // Must stay below tree: members are built in declaration order and this one needs tree.root().
  ScopedCurrentDirectory in_tree{tree.root()};
  MessageBoardTree messages;
  FileBoardTree files;
};

// Record 1 of the fixtures: every field a different value, multi-byte values
// with two different bytes, so that a field at a wrong offset or in the wrong
// byte order shows.
void fill_varied(store::MessageBoardRecord& r) {
  // Mixes kanji, half-width katakana and ASCII, so both character widths pass through the name
  // field.
  r.name.assign("雑談 ｺｰﾅｰ;1");
  r.label.assign("CHAT");
  r.drive = 'C';
  r.read_level = 0x0203;
  r.write_level = 0x0405;
  r.in_use = 1;
  r.default_entry = 1;
  r.default_patrol = 0;
  r.parent = 0x0607;
  r.is_tree = 1;
  r.res_allowed = 0;
  r.default_jump = 0x0809;
  r.one_line = 1;
  r.forced_patrol = 1;
  // With every bit set, board 1's own bit (0x40) is set too, which lets the reading test see that
  // it gets cleared.
  r.jump_res_denied[0] = 0xFF;
  // The factor is odd, so the 31 values are all different even after the cut to one byte: i = 1
  // gives 42, i = 7 gives 264, stored as 8.
  for (int i = 1; i < 32; ++i) r.jump_res_denied[i] = static_cast<std::uint8_t>(i * 37 + 5);
}

// The download level 0x0809 lies above the read level 0x0203, so the rule that raises it to the
// read level has no effect on this record.
void fill_varied(store::FileBoardRecord& r) {
  r.name.assign("ソフト置き場");
  r.label.assign("SOFT");
  r.drive = 'D';
  r.read_level = 0x0203;
  r.write_level = 0x0405;
  r.in_use = 1;
  r.default_entry = 0;
  r.default_patrol = 1;
  r.parent = 0x0607;
  r.is_tree = 1;
  r.download_level = 0x0809;
  r.upload_confirm = 1;
}

// Record 0 is left untouched in both trees and record 1 is filled, so one comparison covers the
// defaults, the varied fields and the 128-byte step between records. Each file is closed before it
// is read back, so that the comparison sees the finished file.
TEST_F(BoardRecordFile, DefaultsAndVariedRecordsHaveTheDiskLayout) {
  fill_varied(messages[1]);
  ASSERT_EQ(messages.write_record(0), 0);
  ASSERT_EQ(messages.write_record(1), 0);
  ASSERT_EQ(messages.close_record_file(), 0);
  EXPECT_EQ(tree.read_file("MBOARD.BIN"), read_fixture("board_mboard_two.bin"));

  fill_varied(files[1]);
  ASSERT_EQ(files.write_record(0), 0);
  ASSERT_EQ(files.write_record(1), 0);
  ASSERT_EQ(files.close_record_file(), 0);
  EXPECT_EQ(tree.read_file("FBOARD.BIN"), read_fixture("board_fboard_two.bin"));
}

TEST_F(BoardRecordFile, ReadingGivesBackTheFieldsWithTheCorrections) {
  tree.write_file("MBOARD.BIN", read_fixture("board_mboard_two.bin"));
  // Only a holder for the filled record. It is not read from disk, so it keeps the values as they
  // were before the read-time corrections.
  MessageBoardTree expected;
  fill_varied(expected[1]);
  ASSERT_EQ(messages.read_record(1), 0);
  const store::MessageBoardRecord& r = messages[1];
  EXPECT_EQ(r.name.view(), expected[1].name.view());
  // Reading narrows the name's capacity to the length found in the file, while a default name has
  // room for 32 bytes.
  EXPECT_EQ(r.name.capacity(), expected[1].name.view().size());
  EXPECT_EQ(r.label, expected[1].label);
  EXPECT_EQ(r.parent, 0x0607);
  EXPECT_EQ(r.default_jump, 0x0809);
  // The number is not among the filled fields; it follows from the index in the tree.
  EXPECT_EQ(r.number, 1);
  // The board's own bit (board 1: 0x40 of byte 0) is cleared, no other.
  auto jump = expected[1].jump_res_denied;
  // 0xFF without 0x40 is 0xBF. The other 31 bytes must match as they are.
  jump[0] = 0xBF;
  EXPECT_EQ(r.jump_res_denied, jump);

  // Written back, only the own bit differs from what was read.
  ASSERT_EQ(messages.write_record(1), 0);
  messages.close_record_file();
  std::string rewritten = tree.read_file("MBOARD.BIN");
  std::string original = read_fixture("board_mboard_two.bin");
  // Record 1 starts at byte 128 and its denied bits at byte 58 of the record.
  original[128 + 58] = '\xBF';
  EXPECT_EQ(rewritten, original);
}

// The expected level is the larger of the two: 3 and 1 give 3, 3 and 5 stay 5, and equal levels
// stay equal. The check comes after a write and a read, so it holds for the round trip as a whole.
TEST_F(BoardRecordFile, FileBoardDownloadLevelIsRaisedToTheReadLevel) {
  struct Case {
    std::int16_t read_level, download_level, expected;
  } cases[] = {{3, 1, 3}, {3, 5, 5}, {7, 7, 7}};
  for (const Case& c : cases) {
    files[4].read_level = c.read_level;
    files[4].download_level = c.download_level;
    ASSERT_EQ(files.write_record(4), 0);
    ASSERT_EQ(files.read_record(4), 0);
    EXPECT_EQ(files[4].download_level, c.expected) << c.read_level << " " << c.download_level;
  }
}

TEST_F(BoardRecordFile, LabelIsReadThroughItsCopier) {
  std::string image = read_fixture("board_mboard_two.bin");
  // Bytes 0 to 32 hold the name and 33 to 41 the label. The length 9 has to be given, because the
  // literal has a NUL in the middle and would otherwise end after "AB".
  image.replace(33, 9, std::string("AB\0XYZUV\0", 9));
  image.replace(0, 33, std::string(33, 'N'));  // a name without its NUL
  tree.write_file("MBOARD.BIN", image);
  ASSERT_EQ(messages.read_record(0), 0);
  EXPECT_EQ(messages[0].label.view(), "AB");
  EXPECT_EQ(messages[0].name.view(), std::string(32, 'N'));
  ASSERT_EQ(messages.write_record(0), 0);
  messages.close_record_file();
  std::string written = tree.read_file("MBOARD.BIN");
  // The bytes behind the label's first NUL do not survive the round trip: XYZUV comes back as
  // zeros. The name is cut to 32 bytes and gets its NUL at byte 32, so the 42 bytes are 32 + 1 + 2
  // + 7.
  EXPECT_EQ(written.substr(0, 42),
            std::string(32, 'N') + std::string(1, '\0') + "AB" + std::string(7, '\0'));
}

TEST_F(BoardRecordFile, ReadNeedsAWholeRecordAndLeavesTheRecordOnFailure) {
  // Reading a missing file fails and creates nothing.
  EXPECT_EQ(messages.read_record(0), -1);
  EXPECT_FALSE(tree.exists("MBOARD.BIN"));
  // Drops whatever the failed read may have left open, so that the next read starts from the file
  // written below.
  messages.close_record_file();

  // 255 bytes: record 0 is whole and record 1 lacks its last byte.
  tree.write_file("MBOARD.BIN", read_fixture("board_mboard_two.bin").substr(0, 128 + 127));
  messages[1].label.assign("KEEP");
  EXPECT_EQ(messages.read_record(0), 0);
  EXPECT_EQ(messages.read_record(1), -1);
  // The 127 bytes that could be read must not reach the record, so the label set beforehand is
  // still there.
  EXPECT_EQ(messages[1].label.view(), "KEEP");
  // Record numbers run from 0 to 255; both neighbours of that range are refused.
  EXPECT_EQ(messages.read_record(256), -1);
  EXPECT_EQ(messages.read_record(-1), -1);
  EXPECT_EQ(messages.write_record(256), -1);
}

// The number appears in the default name and label padded to three digits, so board 7 ends in 007.
// The second half spoils the fields first, so that set_defaults() has something to undo.
TEST_F(BoardRecordFile, DefaultsCarryTheNumber) {
  EXPECT_EQ(messages[7].number, 7);
  EXPECT_EQ(messages[7].name.view(), "メッセージボード007");
  EXPECT_EQ(messages[7].name.capacity(), 32);
  EXPECT_EQ(messages[255].label.view(), "MESS255");
  EXPECT_EQ(files[42].name.view(), "ファイルボード042");
  EXPECT_EQ(files[42].label.view(), "FILE042");
  EXPECT_EQ(messages[7].last_position, -1);

  // A reset restores the defaults but leaves the file side's download level
  // and upload confirmation as they are.
  files[42].name.assign("X");
  files[42].parent = 0;
  files[42].is_tree = 1;
  files[42].children = {1, 2};
  files[42].download_level = 5;
  files[42].upload_confirm = 1;
  files[42].file_count = 9;
  files.set_defaults(42);
  EXPECT_EQ(files[42].name.view(), "ファイルボード042");
  EXPECT_EQ(files[42].name.capacity(), 32);
  EXPECT_EQ(files[42].parent, -1);
  EXPECT_EQ(files[42].is_tree, 0);
  EXPECT_TRUE(files[42].children.empty());
  EXPECT_EQ(files[42].download_level, 5);
  EXPECT_EQ(files[42].upload_confirm, 1);
  EXPECT_EQ(files[42].file_count, 0);

  messages[3].first_number = 10;
  messages[3].last_position = 4;
  messages[3].set_jump_reply_denied(9, true);
  messages.set_defaults(3);
  EXPECT_EQ(messages[3].first_number, 0);
  EXPECT_EQ(messages[3].last_position, -1);
  // The bit denied for place 9 above is gone, so a reset clears the denied bits as well.
  EXPECT_EQ(messages[3].denied_jump_reply_count(), 0);
}

TEST_F(BoardRecordFile, HeaderScanRunsOnlyWhenScanningIsOn) {
  tree.write_file("MBOARD.BIN", read_fixture("board_mboard_two.bin"));
  std::vector<int> scanned;
  // The callback gets the record by reference after its number is set, so what it stores, here
  // last_position, stays in the tree.
  messages.set_scan([&](store::MessageBoardRecord& r) {
    scanned.push_back(r.number);
    r.last_position = 41;
  });
  ASSERT_EQ(messages.read_record(0), 0);
  EXPECT_TRUE(scanned.empty());

  // Naming the files again with false turns the scan on; the callback set earlier is still in
  // place.
  messages.set_file_names("MBOARD.BIN", "MCHAIN.BIN", false);
  ASSERT_EQ(messages.read_record(1), 0);
  // The fixture holds only records 0 and 1.
  EXPECT_EQ(messages.read_record(2), -1);  // a failed read does not scan
  EXPECT_EQ(scanned, std::vector<int>{1});
  EXPECT_EQ(messages[1].last_position, 41);
}

// Place n is bit 0x80 >> (n % 8) of byte n / 8, so place 0 is 0x80 of byte 0 and place 255 is 0x01
// of byte 31. Place 256 would fall in a 33rd byte that the array does not have. Setting 256 or -1
// changes nothing, which keeps the count at 2, and asking for 256 answers false.
TEST_F(BoardRecordFile, JumpReplyBitsIgnorePlacesOutsideTheTree) {
  auto& r = messages[5];
  r.set_jump_reply_denied(0, true);
  r.set_jump_reply_denied(255, true);
  r.set_jump_reply_denied(256, true);
  r.set_jump_reply_denied(-1, true);
  EXPECT_EQ(r.jump_res_denied[0], 0x80);
  EXPECT_EQ(r.jump_res_denied[31], 0x01);
  EXPECT_EQ(r.denied_jump_reply_count(), 2);
  EXPECT_FALSE(r.jump_reply_denied(256));
}

}  // namespace
