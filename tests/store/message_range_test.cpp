// The message numbering of a board, plain and wrapped past 9999.
#include "store/message_range.h"

#include <gtest/gtest.h>

namespace {

using store::MessageRange;

TEST(MessageRange, PlainNumbering) {
  MessageRange range{5, 7, 2};
  EXPECT_EQ(range.message_count(), 3);
  EXPECT_EQ(range.position_of_number(6), 1);
  EXPECT_EQ(range.number_at_position(2), 7);
  for (int n : {4, 8, 0}) EXPECT_FALSE(range.number_in_range(n)) << n;
  EXPECT_EQ(range.position_of_number(4), -1);
  EXPECT_EQ((MessageRange{0, 0, -1}).message_count(), 0);
  EXPECT_FALSE((MessageRange{0, 0, -1}).number_in_range(0));
}

TEST(MessageRange, WrappedNumberingIsOneCycleOfNineThousandNineHundredNinetyNine) {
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
    if (c.position >= 0) {
      EXPECT_EQ(range.number_at_position(c.position), c.number) << c.number;
    }
  }
}

TEST(MessageRange, CountNeverExceedsTheRecordsInTheFile) {
  EXPECT_EQ((MessageRange{1, 300, 99}).message_count(), 100);
  EXPECT_EQ((MessageRange{9000, 100, 10}).message_count(), 11);
  EXPECT_EQ((MessageRange{5, 7, -1}).message_count(), 0);
}

}  // namespace
