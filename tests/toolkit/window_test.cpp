// List and menu windows on the test screen: frame and title, clamping, the
// moves and pages with their scrolling, rebuilding in place, closing, and the
// two run loops.
#include <gtest/gtest.h>

#include "store/format.h"
#include "toolkit/menu_window.h"
#include "toolkit_fixture.h"

namespace {

using toolkit::MenuWindow;
using toolkit_testing::operator""_sjis;
using toolkit_testing::ScreenText;
using toolkit_testing::ToolkitTest;

std::string item(int n) {
  return store::format("Item %02d", n);
}

// Counts the lines drawn, to show that a move draws only what it must.
class CountingMenu : public MenuWindow {
 public:
  using MenuWindow::MenuWindow;
  void draw_line() override {
    ++lines_drawn;
    MenuWindow::draw_line();
  }
  int lines_drawn = 0;
};

class Windows : public ToolkitTest {
 protected:
  // Thirty items "Item 01"... at 10,3 with maximum height 12: ten rows,
  // items on screen rows 4-13, columns 11-17.
  void build_thirty(MenuWindow& menu) {
    menu.set_position(10, 3);
    menu.set_maximum_size(40, 12);
    for (int n = 1; n <= 30; ++n) menu.add_item(item(n));
  }
  ScreenText item_row(int row) const { return this->row(3 + row, 11, 17); }
  // The items shown on rows 1-10, and which row is highlighted.
  void expect_shown(int first_item, int highlighted_row) {
    for (int r = 1; r <= 10; ++r) {
      EXPECT_EQ(item_row(r), ScreenText{item(first_item + r - 1)}) << "row " << r << dump();
      EXPECT_EQ(cell(11, 3 + r).attribute, r == highlighted_row ? 0x20F : 15) << "row " << r;
    }
  }
  std::vector<ScreenText> snapshot() const {
    std::vector<ScreenText> rows;
    for (int r = 1; r <= 25; ++r) rows.push_back(row(r));
    return rows;
  }
};

TEST_F(Windows, FrameTitleAndItems) {
  MenuWindow menu(*toolkit_, "メニュー");
  menu.set_position(10, 3);
  menu.add_item("一つ目の項目");
  menu.add_item("two");
  menu.redraw_highlight();
  EXPECT_EQ(row(3, 10, 23), "+- メニュー -+"_sjis);
  EXPECT_EQ(row(4, 10, 23), "|一つ目の項目|"_sjis);
  EXPECT_EQ(row(5, 10, 23), "|two         |"_sjis);
  EXPECT_EQ(row(6, 10, 23), "+------------+"_sjis);
  EXPECT_EQ(cell(10, 3).attribute, 3);      // frame in cyan
  EXPECT_EQ(cell(11, 4).attribute, 0x20F);  // current item reversed
  EXPECT_EQ(cell(11, 5).attribute, 15);
}

TEST_F(Windows, LongTitleStopsAtTheCorner) {
  MenuWindow menu(*toolkit_, "とても長いタイトル");
  menu.set_position(1, 2);
  menu.add_item("abcdefgh");
  menu.redraw();
  EXPECT_EQ(row(2, 1, 10), "+- とても+"_sjis);
  EXPECT_EQ(row(3, 1, 10), "|abcdefgh|"_sjis);
}

TEST_F(Windows, DoubleByteCharacterAcrossTheContentWidthIsLeftOut) {
  MenuWindow menu(*toolkit_);
  menu.set_maximum_size(10, 10);
  menu.add_item("12345678");
  menu.add_item("abcdefgあい");  // wider than the window: cut
  menu.redraw();
  EXPECT_EQ(menu.content_width(), 8);
  EXPECT_EQ(row(3, 1, 10), "|abcdefg |"_sjis);
  EXPECT_EQ(cell(9, 3), platform::Cell::single(' ', 15));
}

TEST_F(Windows, ThirtyItemsShowTenRowsAndPageByTen) {
  MenuWindow menu(*toolkit_);
  build_thirty(menu);
  EXPECT_EQ(menu.content_height(), 10);
  menu.redraw_highlight();
  expect_shown(1, 1);

  menu.page_forward();
  EXPECT_EQ(menu.item_number(), 11);
  EXPECT_EQ(menu.cursor_row(), 1);
  expect_shown(11, 1);

  menu.page_forward();
  ASSERT_EQ(menu.item_number(), 21);
  ASSERT_EQ(menu.cursor_row(), 1);
  menu.page_forward();  // only nine follow: item 30 lands on the bottom row
  EXPECT_EQ(menu.item_number(), 30);
  EXPECT_EQ(menu.cursor_row(), 10);
  expect_shown(21, 10);

  menu.page_back();
  EXPECT_EQ(menu.item_number(), 20);
  expect_shown(11, 10);
  menu.to_top();
  expect_shown(1, 1);
  menu.to_bottom();
  EXPECT_EQ(menu.item_number(), 30);
  expect_shown(21, 10);
}

TEST_F(Windows, MovingPastAnEdgeScrollsTheItemAreaByOneRow) {
  CountingMenu menu(*toolkit_);
  build_thirty(menu);
  menu.redraw_highlight();
  for (int i = 0; i < 9; ++i) menu.move_down();
  expect_shown(1, 10);

  menu.lines_drawn = 0;
  menu.move_down();
  EXPECT_EQ(menu.lines_drawn, 2);  // the old and the new current line only
  EXPECT_EQ(menu.item_number(), 11);
  expect_shown(2, 10);

  for (int i = 0; i < 9; ++i) menu.move_up();
  expect_shown(2, 1);
  menu.lines_drawn = 0;
  menu.move_up();
  EXPECT_EQ(menu.lines_drawn, 2);
  EXPECT_EQ(menu.item_number(), 1);
  expect_shown(1, 1);
  EXPECT_EQ(row(14, 10, 18), "+-------+"_sjis);  // the frame below stays
  menu.move_up();                                // nothing above the first
  EXPECT_EQ(menu.item_number(), 1);
}

TEST_F(Windows, WindowBeyondTheRightEdgeMovesLeft) {
  MenuWindow menu(*toolkit_);
  menu.set_position(75, 5);
  menu.add_item(std::string(20, 'w'));
  menu.redraw();
  EXPECT_EQ(menu.x(), 59);
  EXPECT_EQ(row(5, 59, 80), ScreenText{"+" + std::string(20, '-') + "+"});
  // And one below the work area moves up to end on row R.
  MenuWindow low(*toolkit_);
  low.set_position(1, 24);
  low.add_item("x");
  low.redraw();
  EXPECT_EQ(low.y(), 22);
}

TEST_F(Windows, RebuildingKeepsTheCursorOnTheSameLine) {
  MenuWindow menu(*toolkit_);
  build_thirty(menu);
  menu.redraw_highlight();
  menu.page_forward();
  for (int i = 0; i < 4; ++i) menu.move_down();
  ASSERT_EQ(menu.item_number(), 15);
  ASSERT_EQ(menu.cursor_row(), 5);

  menu.clear_items_keeping_position();
  for (int n = 1; n <= 30; ++n) menu.add_item(item(n));
  menu.restore_position();
  menu.redraw_highlight();
  EXPECT_EQ(menu.item_number(), 15);
  EXPECT_EQ(menu.current_text(), "Item 15");
  expect_shown(11, 5);
}

TEST_F(Windows, ContentSizeIsKeptThroughARebuild) {
  MenuWindow menu(*toolkit_);
  menu.set_content_size(20, 5);
  EXPECT_EQ(menu.maximum_width(), 22);
  EXPECT_EQ(menu.maximum_height(), 7);
  for (int n = 1; n <= 8; ++n) menu.add_item(item(n));
  menu.clear_items_keeping_position();
  for (int n = 1; n <= 8; ++n) menu.add_item(item(n));
  EXPECT_EQ(menu.content_height(), 5);
}

TEST_F(Windows, ClosingGivesBackTheColumnsBesideTheFrameAndTheRowBelow) {
  fill_screen();
  screen().select_region(1, 1, 80, 25);
  // Double-byte characters under the left and right frame and the bottom edge.
  screen().place_cursor(9, 5);
  screen().write("あ");
  screen().place_cursor(18, 8);
  screen().write("い");
  screen().place_cursor(9, 14);
  screen().write("う");
  const std::vector<ScreenText> before = snapshot();

  MenuWindow menu(*toolkit_, "窓");
  build_thirty(menu);
  menu.redraw_highlight();
  menu.page_forward();
  EXPECT_NE(snapshot(), before);
  menu.close();
  EXPECT_EQ(snapshot(), before);
  EXPECT_FALSE(menu.is_open());
}

TEST_F(Windows, RebuildingSmallerWhileOpenStillRestoresEverything) {
  fill_screen();
  const std::vector<ScreenText> before = snapshot();
  MenuWindow menu(*toolkit_);
  build_thirty(menu);
  menu.redraw_highlight();
  menu.clear_items_keeping_position();
  menu.set_position(30, 10);
  menu.add_item("x");
  menu.redraw_highlight();
  menu.close();
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Windows, MovesOnAClosedWindowOnlyChangeItsState) {
  const std::vector<ScreenText> before = snapshot();
  MenuWindow menu(*toolkit_);
  build_thirty(menu);
  menu.to_bottom();
  menu.move_up();
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(menu.item_number(), 29);
  EXPECT_EQ(menu.cursor_row(), 9);
  menu.redraw_highlight();
  expect_shown(21, 9);
}

TEST_F(Windows, RunLoopsChooseOrCancel) {
  MenuWindow menu(*toolkit_);
  build_thirty(menu);
  keys("[DOWN] ^X [UP] [RLUP] [RET]");
  EXPECT_EQ(menu.run_for_item_number(), 12);
  keys("[F03] [RLDN] ^R [F02] [ESC]");
  EXPECT_EQ(menu.run_for_item_number(), -1);
  EXPECT_EQ(menu.item_number(), 1);
  EXPECT_TRUE(menu.is_open());  // the window stays until the caller closes it
  keys("[DOWN] [SPC]");
  EXPECT_EQ(menu.run_for_text(), "Item 02");
  keys("[BS]");
  EXPECT_EQ(menu.run_for_text(), "");
  keys("\\[RET] [XFER] ^M");  // other keys are ignored
  EXPECT_EQ(menu.run_for_item_number(), 2);
}

}  // namespace
