// The virtual text screen: writing with the double-byte rule at the right
// edge, row advance, scrolling and row insertion inside a region, rectangles
// of cells, and the row text the tests read.
#include <gtest/gtest.h>

#include "platform/console_screen.h"
#include "screen_text.h"

namespace {

using platform::Cell;
using platform::Screen;
using toolkit_testing::screen_row;
using toolkit_testing::ScreenText;
using toolkit_testing::operator""_sjis;

// Rows 1-4 filled with a letter each, so that tests can see what a region
// operation left alone.
Screen lettered_screen() {
  Screen screen(25);
  for (int r = 1; r <= 4; ++r) {
    screen.place_cursor(1, r);
    screen.write(std::string(80, static_cast<char>('a' + r - 1)));
  }
  return screen;
}

TEST(Screen, DoubleByteCharacterNeverSplitsAtTheRightEdge) {
  Screen screen(25);
  screen.select_region(11, 2, 15, 5);  // five columns
  screen.write("abcdあい");
  EXPECT_EQ(screen_row(screen, 2, 11, 15), "abcd "_sjis);
  EXPECT_EQ(screen_row(screen, 3, 11, 15), "あい "_sjis);
  // The right half of a double-byte character is a cell of its own.
  EXPECT_TRUE(screen.cell(11, 3).is_left_half());
  EXPECT_TRUE(screen.cell(12, 3).is_right_half());
}

TEST(Screen, RowAdvanceOffLetsAFullLineStayWithoutScrolling) {
  Screen screen = lettered_screen();
  screen.set_row_advance(false);
  screen.select_region(1, 1, 80, 2);
  screen.place_cursor(1, 2);
  screen.write(std::string(80, 'X'));
  EXPECT_EQ(screen_row(screen, 1), ScreenText{std::string(80, 'a')});
  EXPECT_EQ(screen_row(screen, 2), ScreenText{std::string(80, 'X')});
  EXPECT_EQ(screen.cursor_column(), 81);
  // The next character wraps, and on the last row that scrolls.
  screen.write("Y");
  EXPECT_EQ(screen_row(screen, 1), ScreenText{std::string(80, 'X')});
  EXPECT_EQ(screen_row(screen, 2), ScreenText{"Y" + std::string(79, ' ')});

  Screen advancing = lettered_screen();
  advancing.select_region(1, 1, 80, 2);
  advancing.place_cursor(1, 2);
  advancing.write(std::string(80, 'X'));
  EXPECT_EQ(screen_row(advancing, 1), ScreenText{std::string(80, 'X')});
}

TEST(Screen, LineFeedAndInsertRowMoveOnlyTheRegion) {
  Screen screen = lettered_screen();
  screen.select_region(3, 1, 6, 3);
  screen.place_cursor(1, 3);
  screen.write("\r\n");
  EXPECT_EQ(screen_row(screen, 1, 1, 8), "aabbbbaa"_sjis);
  EXPECT_EQ(screen_row(screen, 2, 1, 8), "bbccccbb"_sjis);
  EXPECT_EQ(screen_row(screen, 3, 1, 8), "cc    cc"_sjis);
  EXPECT_EQ(screen_row(screen, 4, 1, 8), "dddddddd"_sjis);

  screen.place_cursor(2, 1);
  screen.insert_row();
  EXPECT_EQ(screen_row(screen, 1, 1, 8), "aa    aa"_sjis);
  EXPECT_EQ(screen_row(screen, 2, 1, 8), "bbbbbbbb"_sjis);
  EXPECT_EQ(screen_row(screen, 3, 1, 8), "cccccccc"_sjis);
}

TEST(Screen, ClearsUseTheCurrentAttributeInsideTheRegion) {
  Screen screen = lettered_screen();
  screen.select_region(2, 2, 4, 3);
  screen.set_attribute(0x20F);
  screen.place_cursor(2, 1);
  screen.clear_to_end_of_row();
  EXPECT_EQ(screen_row(screen, 2, 1, 5), "bb  b"_sjis);
  screen.place_cursor(3, 2);
  screen.clear_region();
  EXPECT_EQ(screen_row(screen, 3, 1, 5), "c   c"_sjis);
  EXPECT_EQ(screen.cell(2, 2), Cell::single(' ', 0x20F));
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.cursor_row(), 1);
}

TEST(Screen, RectanglesRoundTripAndStayOnTheScreen) {
  Screen screen = lettered_screen();
  const platform::Rectangle area{78, 2, 82, 3};  // partly off the right edge
  const std::vector<Cell> saved = screen.read_cells(area);
  ASSERT_EQ(saved.size(), 10u);
  EXPECT_EQ(saved[4], platform::blank_cell);
  screen.select_region(1, 1, 80, 25);
  screen.set_attribute(3);
  screen.clear_region();
  screen.write_cells(area, saved);
  EXPECT_EQ(screen_row(screen, 2, 77), " bbb"_sjis);
  EXPECT_EQ(screen_row(screen, 3, 77), " ccc"_sjis);
  screen.write_cells({0, 0, 200, 200}, saved);  // clipped, never outside
}

TEST(Screen, RowTextShowsFramesAndHidesBrokenCharacters) {
  Screen screen(25);
  const Cell frame[] = {Cell::single(0x9C, 3), Cell::single(0x95, 3), Cell::single(0x9D, 3),
                        Cell::single(0x96, 3)};
  screen.write_cells({1, 1, 4, 1}, frame);
  EXPECT_EQ(screen_row(screen, 1, 1, 4), "+-+|"_sjis);
  // Half a double-byte character left by an overwrite shows as a blank.
  screen.place_cursor(1, 2);
  screen.write("あい");
  screen.place_cursor(2, 2);
  screen.write("x");
  EXPECT_EQ(screen_row(screen, 2, 1, 5), " xい "_sjis);
}

}  // namespace
