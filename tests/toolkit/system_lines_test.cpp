// Console start-up and shut-down, the title line, the status line and the
// shift-state line that the key reader keeps up to date while it waits.
#include <gtest/gtest.h>

#include <ctime>

#include "support/temp_tree.h"
#include "toolkit_fixture.h"

namespace {

using toolkit_testing::operator""_sjis;
using toolkit_testing::ScreenText;
using toolkit_testing::ToolkitTest;

// Drives a toolkit on the test backend and reads screen cells back to see what its start-up,
// painting and key-reading calls drew. The fixture has already called start_up() when a test body
// begins. Input comes from keys and timeouts queued on the backend, and the time from the
// fixture's now_, so each painted line can be compared as exact text. read_key() paints while it
// waits, while paint_idle_lines() paints at once, without a key.
class SystemLines : public ToolkitTest {
 protected:
  // utc_ is set up before this body runs, so tzset() picks up UTC. The clock texts expected below,
  // such as 21:05:09, hold only in that zone.
  SystemLines() { tzset(); }
  ~SystemLines() override { tzset(); }
  testing_support::ScopedEnv utc_{"TZ", "UTC"};
};

TEST_F(SystemLines, StartUpClearsTheScreenAndHidesTheCursor) {
  fill_screen();
  toolkit_->start_up();
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r), ScreenText{std::string(80, ' ')}) << r;
  EXPECT_EQ(screen().cursor_shape(), platform::CursorShape::hidden);
  EXPECT_FALSE(screen().row_advance());
  toolkit_->shut_down();
  EXPECT_EQ(screen().cursor_shape(), platform::CursorShape::normal);
}

TEST_F(SystemLines, TitleLineInItsFourColours) {
  toolkit_->draw_title_line("KZ-BBS", "Setup", "Ver1.00", "Setup");
  EXPECT_EQ(row(1, 1, 27), "KZ-BBS Setup Ver1.00 Setup "_sjis);
  EXPECT_EQ(cell(1, 1).attribute, 15);
  // Each column follows from the text lengths: "KZ-BBS" fills 1-6, so "Setup" starts at 8,
  // "Ver1.00" at 14 and the last text at 22.
  EXPECT_EQ(cell(8, 1).attribute, 14);
  EXPECT_EQ(cell(14, 1).attribute, 15);
  EXPECT_EQ(cell(22, 1).attribute, 11);
}

TEST_F(SystemLines, KeyReaderPaintsStatusAndFunctionKeyBoxesWhileWaiting) {
  backend_->set_free_memory_kib(1234);
  keys("[RET]");
  toolkit_->read_key();
  EXPECT_EQ(row(1, 54, 80), "[  1234][96/07/15 21:05:09]"_sjis);
  EXPECT_EQ(cell(54, 1).attribute, 15);
  // Ten reversed boxes of six blanks at the places of F1-F5 and F6-F10.
  const int boxes[] = {5, 12, 19, 26, 33, 43, 50, 57, 64, 71};
  for (int column : boxes)
    for (int c = column; c < column + 6; ++c) EXPECT_EQ(cell(c, 25).attribute, 0x207) << c;
  // The first box covers 5-10 and the fifth 33-38, so columns 11 and 40 lie in gaps and must keep
  // the plain attribute.
  EXPECT_EQ(cell(11, 25).attribute, 7);
  EXPECT_EQ(cell(40, 25).attribute, 7);
}

TEST_F(SystemLines, StatusLineFollowsTheClockOnlyWhenTheSecondChanges) {
  toolkit_->paint_idle_lines();
  screen().select_region(1, 1, 80, 25);
  screen().place_cursor(54, 1);
  // The mark overwrites the opening bracket at column 54; it survives only if the next call does
  // not repaint.
  screen().write("x");
  toolkit_->paint_idle_lines();
  EXPECT_EQ(row(1, 54, 55), "x "_sjis);  // same second: left alone
  now_ += 1;
  toolkit_->paint_idle_lines();
  EXPECT_EQ(row(1, 54, 80), "[   512][96/07/15 21:05:10]"_sjis);
}

TEST_F(SystemLines, ShiftStateMarkerOfTheKeyBeingRead) {
  struct Case {
    std::uint8_t shift;
    const char* marker;
  };
  const Case cases[] = {
      {0x00, "   "}, {0x01, "+S "}, {0x10, "+ C"}, {0x11, "+SC"},
      {0x08, "   "}, {0x09, "   "}, {0x18, "   "}, {0x19, "   "},
  };
  for (const Case& c : cases) {
    backend_->push_key(platform::key::ret, c.shift);
    toolkit_->read_key();
    toolkit_->paint_idle_lines();
    EXPECT_EQ(row(25, 1, 3), ScreenText{c.marker}) << int(c.shift);
  }
  // A wait that passes without a key reports no shift keys.
  backend_->push_key(platform::key::ret, 0x01);
  // The first read_key() takes the shifted key. The second meets this timeout first, and that
  // empty wait has to blank the marker.
  backend_->push_timeouts(1);
  backend_->push_key(platform::key::ret);
  toolkit_->read_key();
  toolkit_->read_key();
  EXPECT_EQ(row(25, 1, 3), "   "_sjis);
}

class TwentyLineScreen : public ToolkitTest {
 protected:
  TwentyLineScreen() : ToolkitTest(20) {}
};

TEST_F(TwentyLineScreen, ShiftStateLineIsRowTwenty) {
  EXPECT_EQ(toolkit_->work_rows(), 19);
  keys("\\[RET]");
  toolkit_->read_key();
  toolkit_->paint_idle_lines();
  EXPECT_EQ(row(20, 1, 3), "+S "_sjis);
  // The function key boxes move up with the last row: column 5 is the start of the first box.
  EXPECT_EQ(cell(5, 20).attribute, 0x207);
}

TEST(ScreenMetrics, StartCursorIsWhereTheProgramStarted) {
  auto backend = std::make_unique<platform::TestBackend>(25);
  // The cursor has to be set here, because the next line gives the backend away to the console.
  backend->set_start_cursor(1, 17);
  platform::Console console(std::move(backend));
  toolkit::Toolkit tk(console);
  tk.start_up();
  EXPECT_EQ(tk.start_column(), 1);
  EXPECT_EQ(tk.start_row(), 17);
}

}  // namespace
