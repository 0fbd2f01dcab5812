// User records of ID.DAT and the read pointer adjustment, on files in a
// temporary directory.
#include "store/user_records.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "support/temp_tree.h"

namespace {

using store::UserRecord;
using store::UserRecordStore;
using testing_support::ScopedEnv;
using testing_support::TempTree;

// XOR with one byte is its own inverse, so the same step scrambles and unscrambles.
constexpr std::uint8_t kMask = 0x5A;

// A user record as the host stores it: its number, some host bytes, and read
// pointers for boards 3 and 4.
std::string plain_record(std::int32_t number, std::int16_t board4, std::uint8_t scrambled = 0) {
  std::string record(2048, '\0');
  // A period of 251 does not divide the record's power-of-two sizes, so bytes moved by 256 or 1024
  // no longer match.
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<char>(i % 251);
  std::memcpy(&record[0], &number, 4);
  std::int16_t board3 = 77;
  // Read pointers are 16-bit values from offset 289, two bytes per board, so board 4 lies at 297.
  // The offset is odd, hence the memcpy instead of a cast pointer.
  std::memcpy(&record[289 + 2 * 3], &board3, 2);
  std::memcpy(&record[289 + 2 * 4], &board4, 2);
  // This byte tells whether the record is scrambled. It lies beyond the first 1024 bytes, so it
  // can be read before anything is unscrambled.
  record[1078] = static_cast<char>(scrambled);
  return record;
}

std::string scrambled(std::string record) {
  for (std::size_t i = 0; i < 1024; ++i) record[i] = static_cast<char>(record[i] ^ kMask);
  return record;
}

std::int16_t pointer_of(const std::string& record, int board) {
  std::int16_t value;
  std::memcpy(&value, &record[289 + 2 * board], 2);
  return value;
}

class UserRecords : public ::testing::Test {
 protected:
  UserRecords() {
    users.configure("A:" + tree.path("ID.DAT"), "ZOAN", "GUEST", "SYSOP");
    // A fixed clock makes the time stamped into a blank record predictable; the read test looks
    // for this value.
    users.set_clock([] { return std::time_t{0x01020304}; });
  }
  std::string id_dat() const { return tree.read_file("ID.DAT"); }

  ScopedEnv no_drive_a{"KZ_DRIVE_A", nullptr};
  TempTree tree;
  // Declared last, so the store is destroyed first, before the tree that holds its file.
  UserRecordStore users;
};

TEST_F(UserRecords, AdjustmentMovesOneBoardBackNotBelowZero) {
  std::string file;
  const std::int16_t pointers[] = {0, 3, 10, 40};
  for (int n = 0; n < 4; ++n) file += plain_record(n, pointers[n]);
  tree.write_file("ID.DAT", file);
  int total = -1;
  std::vector<int> steps;
  store::AdjustmentDisplay display{[&](int t) { total = t; }, [&](int n) { steps.push_back(n); },
                                   nullptr, nullptr, nullptr};
  ASSERT_EQ(store::adjust_read_pointers(users, 4, 10, display), 0);
  EXPECT_EQ(total, 4);
  EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3, 4}));
  std::string after = id_dat();
  const std::int16_t expected[] = {0, 0, 0, 30};
  for (int n = 0; n < 4; ++n) {
    std::string record = after.substr(2048 * n, 2048);
    EXPECT_EQ(pointer_of(record, 4), expected[n]) << n;
    std::string unchanged = plain_record(n, pointers[n]);
    record.replace(289 + 8, 2, unchanged.substr(289 + 8, 2));
    EXPECT_EQ(record, unchanged) << "only board 4 moves, record " << n;
  }
}

TEST_F(UserRecords, ScrambledRecordIsWrittenBackScrambled) {
  std::string plain = plain_record(0, 25, 1);
  tree.write_file("ID.DAT", scrambled(plain));
  ASSERT_EQ(store::adjust_read_pointers(users, 4, 10), 0);
  // The expectation is built in plain form, 25 - 10 = 15, and scrambled last. It matches only if
  // the record was unscrambled before the subtraction and scrambled again on writing.
  std::string expected = plain;
  std::int16_t moved = 15;
  std::memcpy(&expected[289 + 8], &moved, 2);
  EXPECT_EQ(id_dat(), scrambled(expected));
}

TEST_F(UserRecords, PartialLastRecordIsLeftAlone) {
  std::string tail(904, '\x33');
  tree.write_file("ID.DAT", plain_record(0, 40) + plain_record(1, 40) + tail);
  ASSERT_EQ(store::adjust_read_pointers(users, 4, 10), 0);
  std::string after = id_dat();
  // Two full records and the 904-byte tail make 5000 bytes; the size shows that the tail was
  // neither padded nor cut off.
  ASSERT_EQ(after.size(), 5000u);
  EXPECT_EQ(pointer_of(after.substr(0, 2048), 4), 30);
  EXPECT_EQ(pointer_of(after.substr(2048, 2048), 4), 30);
  EXPECT_EQ(after.substr(4096), tail);
}

TEST_F(UserRecords, RecordsNotCarryingTheirOwnNumberAreSkipped) {
  // A blank (negative) record and one that claims to be user 0 would be
  // written over another record; both stay as they are and the walk goes on.
  std::string blank = plain_record(-2, 40);
  std::string misplaced = plain_record(0, 40);
  tree.write_file("ID.DAT", plain_record(0, 40) + blank + misplaced + plain_record(3, 40));
  ASSERT_EQ(store::adjust_read_pointers(users, 4, 10), 0);
  std::string after = id_dat();
  EXPECT_EQ(pointer_of(after.substr(0, 2048), 4), 30);
  EXPECT_EQ(after.substr(2048, 2048), blank);
  EXPECT_EQ(after.substr(4096, 2048), misplaced);
  // The last record moves too, so the two skipped ones did not end the walk.
  EXPECT_EQ(pointer_of(after.substr(6144, 2048), 4), 30);
}

TEST(ReadPointerMove, TheForecastFindsWhatTheMoveLeaves) {
  // Plain and scrambled; moved, stopped at 0, and a record at another place.
  struct Case {
    std::int32_t number;
    int place;
    std::int16_t pointer;
    bool scramble;
  };
  for (const Case& c : {Case{3, 3, 25, false}, Case{3, 3, 25, true}, Case{3, 3, 4, true},
                        Case{-2, 3, 40, false}, Case{0, 3, 40, true}}) {
    std::string text = plain_record(c.number, c.pointer, c.scramble);
    if (c.scramble) text = scrambled(text);
    std::vector<std::uint8_t> record(text.begin(), text.end());
    const int foretold = store::moved_read_pointer(record, c.place, 4, 10);
    store::move_read_pointer(record, c.place, 4, 10);
    EXPECT_EQ(foretold, store::read_pointer_of(record, 4)) << c.number << " " << c.pointer;
  }
}

TEST_F(UserRecords, MissingFileIsCreatedEmptyAndOwnerOnly) {
  int total = -1;
  ASSERT_EQ(store::adjust_read_pointers(users, 4, 10, {[&](int t) { total = t; }, {}, {}, {}, {}}),
            0);
  EXPECT_EQ(total, 0);
  ASSERT_TRUE(tree.exists("ID.DAT"));
  EXPECT_EQ(id_dat(), "");
  struct stat status {};
  stat(tree.path("ID.DAT").c_str(), &status);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(store::adjust_read_pointers(users, 256, 1), -1);  // no such board
}

TEST_F(UserRecords, ReadGivesTheUserIdAndBlankOnFailure) {
  // Five zero-filled records stand in for users 2 to 6, so that user 7 sits at index 7, where its
  // number says it belongs.
  tree.write_file("ID.DAT", plain_record(0, 1) + plain_record(1, 1) + std::string(2048 * 5, '\0') +
                                plain_record(7, 1));
  UserRecord record(users);
  EXPECT_EQ(record.count(), 8);
  ASSERT_EQ(record.read(0), 0);
  EXPECT_EQ(record.id_string(), "SYSOP");
  ASSERT_EQ(record.read(7), 0);
  EXPECT_EQ(record.id_string(), "ZOAN0007");
  // Index 8 is just past the end. The failed read replaces user 7's data with a blank record
  // numbered -2, so no stale user remains in the buffer.
  EXPECT_EQ(record.read(8), -1);
  EXPECT_EQ(record.id_string(), "--------");
  EXPECT_EQ(record.user_number(), -2);
  std::uint32_t login = 0;
  std::memcpy(&login, record.bytes().data() + 279, 4);
  EXPECT_EQ(login, 0x01020304u);
  EXPECT_EQ(record.bytes()[287], 1);
  EXPECT_EQ(record.write(false), -1);  // a blank record is never written
}

TEST_F(UserRecords, IdStringsFollowTheHeaderLength) {
  struct {
    // An id is eight characters: the header, then the number zero-padded to the width left. "AB"
    // leaves six digits, "ZOAN" leaves four and keeps the leading ones of 123456, and an
    // eight-letter header leaves none. Numbers 0 and -1 give the fixed names instead.
    const char* header;
    std::int32_t number;
    const char* id;
  } cases[] = {{"ZOAN", 12, "ZOAN0012"}, {"ZOAN", 0, "SYSOP"},         {"ZOAN", -1, "GUEST"},
               {"AB", 7, "AB000007"},    {"ZOAN", 123456, "ZOAN1234"}, {"ABCDEFGH", 5, "ABCDEFGH"},
               {"", 42, "00000042"}};
  for (const auto& c : cases) {
    users.configure("ID.DAT", c.header, "GUEST", "SYSOP");
    EXPECT_EQ(users.id_string_of(c.number), c.id) << c.header << " " << c.number;
  }
}

TEST_F(UserRecords, OneStreamIsSharedThroughTheUseCount) {
  tree.write_file("ID.DAT", plain_record(0, 1));
  {
    UserRecord first(users);
    UserRecord second(users);
    EXPECT_EQ(users.use_count(), 2);
    second.open();  // already held: no change
    EXPECT_EQ(users.use_count(), 2);
    second.release();
    // A second release changes nothing; counting it would take away the stream that the first
    // record still holds.
    second.release();
    EXPECT_EQ(users.use_count(), 1);
    EXPECT_EQ(first.read(0), 0);
    EXPECT_EQ(second.read(0), 0);  // reading opens again
    EXPECT_EQ(users.use_count(), 2);
  }
  // Leaving the block destroys both records, and each gives up its hold on the stream.
  EXPECT_EQ(users.use_count(), 0);

  // Without configure there is no file to open, so the record is built without a stream, reads
  // fail and the count is 0.
  UserRecordStore unconfigured;
  UserRecord loose(unconfigured);
  EXPECT_FALSE(loose.holds_stream());
  EXPECT_EQ(loose.read(0), -1);
  EXPECT_EQ(loose.count(), 0);
}

}  // namespace
