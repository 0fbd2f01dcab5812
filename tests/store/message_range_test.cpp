// The message numbering of a board, plain and wrapped past 9999.
#include "store/message_range.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using store::MessageRange;

// The three fields are the first number, the last number and the index of the last record, so {5,
// 7, 2} puts numbers 5, 6, 7 at positions 0, 1, 2. Inside the range the two lookups undo each
// other; outside it the position is -1.
TEST(MessageRange, PlainNumbering) {
  MessageRange range{5, 7, 2};
  EXPECT_EQ(range.message_count(), 3);
  EXPECT_EQ(range.position_of_number(6), 1);
  EXPECT_EQ(range.number_at_position(2), 7);
  for (int n : {4, 8, 0}) EXPECT_FALSE(range.number_in_range(n)) << n;
  EXPECT_EQ(range.position_of_number(4), -1);
  EXPECT_EQ((MessageRange{0, 0, -1}).message_count(), 0);
  // Number 0 equals both ends here and is still out of range, because a last record index of -1
  // leaves no record to hold it.
  EXPECT_FALSE((MessageRange{0, 0, -1}).number_in_range(0));
}

TEST(MessageRange, WrappedNumberingIsOneCycleOfNineThousandNineHundredNinetyNine) {
  // A first number above the last means the numbering has wrapped. After 9999 comes 1, not 0, so 2
  // lies at position 3.
  MessageRange range{9998, 2, 3};
  EXPECT_EQ(range.message_count(), 4);  // 9998, 9999, 1, 2
  struct {
    int number;
    bool in_range;
    int position;
  } cases[] = {{9998, true, 0}, {9999, true, 1},   {1, true, 2},   {2, true, 3},
               {3, false, -1},  {5000, false, -1}, {0, false, -1}, {10000, false, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(range.number_in_range(c.number), c.in_range) << c.number;
    EXPECT_EQ(range.position_of_number(c.number), c.position) << c.number;
    // A position of -1 names no record, so only numbers in range are mapped back.
    if (c.position >= 0) {
      EXPECT_EQ(range.number_at_position(c.position), c.number) << c.number;
    }
  }
}

TEST(MessageRange, CountNeverExceedsTheRecordsInTheFile) {
  // The smaller of two counts wins: 1 to 300 spans 300 numbers, but a last index of 99 means 100
  // records. The wrapped 9000 to 100 spans 1000 + 100 numbers and is cut to 11.
  EXPECT_EQ((MessageRange{1, 300, 99}).message_count(), 100);
  EXPECT_EQ((MessageRange{9000, 100, 10}).message_count(), 11);
  EXPECT_EQ((MessageRange{5, 7, -1}).message_count(), 0);
}

// A header file whose first or last record holds a number no host writes is
// counted by the same rules, never past the records the file holds, and names
// no position outside the file.
TEST(MessageRange, DamagedNumbersAreCountedWithinTheFile) {
  struct Case {
    const char* what;
    MessageRange range;
    int count;
    std::vector<int> in_range;  // their positions are 0, 1, ...
    std::vector<int> not_in_range;
  };
  // In each case the last index plus one sets the count, and the numbers run upward from the
  // first: {-3, 9, 2} yields -3, -2, -1, and 9 is out although it is the stored last number.
  const std::vector<Case> cases = {
      {"600 bytes, the last number read from garbage", {5, 24320, 1}, 2, {5, 6}, {7, 24320, 4}},
      {"a negative first number", {-3, 9, 2}, 3, {-3, -2, -1}, {0, 1, 9}},
      {"wrapped to a negative last number",
       {9990, -2, 4},
       5,
       {9990, 9991, 9992, 9993, 9994},
       {9995, 1, -2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.range.message_count(), c.count);
    for (std::size_t p = 0; p < c.in_range.size(); ++p) {
      const int n = c.in_range[p];
      EXPECT_TRUE(c.range.number_in_range(n)) << n;
      EXPECT_EQ(c.range.position_of_number(n), static_cast<int>(p)) << n;
      EXPECT_EQ(c.range.number_at_position(static_cast<int>(p)), n) << p;
    }
    for (int n : c.not_in_range) {
      EXPECT_FALSE(c.range.number_in_range(n)) << n;
      EXPECT_EQ(c.range.position_of_number(n), -1) << n;
    }
  }
}

}  // namespace
