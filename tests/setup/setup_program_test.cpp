// The setup program's own run: the title line and the top menu, the exit
// question, the editors it opens, and the screen given back at the end.
#include "setup/setup_program.h"

#include "setup_fixture.h"

namespace setup_testing {
namespace {

// fill_screen() has to come before run_program(): its pattern is what the program must put back.
class SetupProgramTest : public SetupTest {
 protected:
  SetupProgramTest() : SetupTest(/*started=*/false) {}

  int run_program() {
    int exit_code = -1;
    run([&] { exit_code = setup::run_setup_program(*toolkit_); });
    return exit_code;
  }
  // What the terminal showed before the program: a letter pattern, the
  // cursor on row 12.
  std::vector<std::string> fill_screen() {
    platform::Screen& s = screen();
    s.select_region(1, 1, platform::Screen::columns, s.rows());
    std::vector<std::string> rows;
    // The last row stays blank, and the test expects it blank again after the run although the
    // menu draws a line there.
    for (int r = 1; r < s.rows(); ++r) {
      std::string line;
      // Letters shift by one from row to row (row 1 starts with b, row 2 with c), so a restored
      // row that moved by a line or a column does not match.
      for (int c = 0; c < platform::Screen::columns; ++c)
        line += static_cast<char>('a' + (r + c) % 26);
      s.place_cursor(1, r);
      s.write(line);
      rows.push_back(line);
    }
    s.place_cursor(7, 12);
    return rows;
  }
};

TEST_F(SetupProgramTest, ShowsTitleAndTopMenuAsksBeforeEndingAndGivesTheScreenBack) {
  const std::vector<std::string> before = fill_screen();
  mark("menu");
  keys("[ESC]");
  mark("exit?");
  // N declines the question and DOWN moves the menu's cursor, which shows in "back" as attribute
  // 0x20F on row 5 instead of row 4.
  keys("N [DOWN]");
  mark("back");
  keys("[ESC] [RET]");
  EXPECT_EQ(run_program(), 0);

  const Snapshot& menu = screen_at("menu");
  EXPECT_EQ(menu.row(1, 1, 32), "VE Voded ＫＺＳ ver1.31.1 Setup "_sjis) << menu.utf8();
  // Columns 1, 10, 17 and 27 begin the title's four parts; a full-width character takes two
  // columns, so the three from column 10 end at 15.
  EXPECT_EQ(menu.cell(1, 1).attribute, 15u);
  EXPECT_EQ(menu.cell(10, 1).attribute, 14u);
  EXPECT_EQ(menu.cell(17, 1).attribute, 15u);
  EXPECT_EQ(menu.cell(27, 1).attribute, 11u);
  EXPECT_EQ(menu.row(1, 54, 80), "[   512][96/07/15 21:05:09]"_sjis);
  EXPECT_EQ(menu.row(3, 3, 5), "+--"_sjis);
  EXPECT_EQ(menu.row(4, 4, 32), "システム          KZ     .BIN"_sjis);
  EXPECT_EQ(menu.row(5, 4, 32), "チャンネル        CHANNEL.BIN"_sjis);
  EXPECT_EQ(menu.row(6, 4, 46), "メッセージボード  MBOARD .BIN  MCHAIN .BIN "_sjis);
  EXPECT_EQ(menu.row(7, 4, 46), "ファイルボード    FBOARD .BIN  FCHAIN .BIN "_sjis);
  EXPECT_EQ(menu.cell(4, 4).attribute, 0x20Fu);
  EXPECT_EQ(menu.cell(5, 25).attribute, 0x207u);  // the shift-state line's first box

  const Snapshot& question = screen_at("exit?");
  EXPECT_EQ(question.row(12, 27, 52), " 終了していいですか (y/n) "_sjis) << question.utf8();
  // The text fills columns 27 to 52 of row 12, so the frame's corner lies at column 26, row 11.
  EXPECT_EQ(question.cell(26, 11).attribute, 14u);            // yellow frame, centred
  EXPECT_EQ(screen_at("back").cell(4, 5).attribute, 0x20Fu);  // the menu again, moved on

  for (int r = 1; r <= 24; ++r)
    EXPECT_EQ(row(r), ScreenText{before[static_cast<std::size_t>(r - 1)]}) << "row " << r;
  EXPECT_EQ(row(25), ScreenText{std::string(80, ' ')});
  // The row comes back as it was, the column does not: 7 before the run, 1 after it.
  EXPECT_EQ(screen().screen_cursor_column(), 1);
  EXPECT_EQ(screen().screen_cursor_row(), 12);
  EXPECT_EQ(screen().cursor_shape(), platform::CursorShape::normal);
}

TEST_F(SetupProgramTest, SystemAndChannelEntriesOpenTheirEditors) {
  keys("[RET]");
  mark("system");
  // RET closes the message about the missing file, ESC leaves, N declines the save and Y confirms
  // the exit; then DOWN and RET open the channel editor.
  keys("[RET] [ESC] N Y [DOWN] [RET]");
  mark("channels");
  keys("[RET] [ESC] N Y");
  mark("top menu");
  keys("[ESC] Y");
  EXPECT_EQ(run_program(), 0);

  EXPECT_TRUE(screen_at("system").shows("システム設定ファイル KZ.BIN が無いので、新しく作ります"));
  EXPECT_TRUE(
      screen_at("channels").shows("チャンネル設定ファイル CHANNEL.BIN が無いので、新しく作ります"));
  const Snapshot& top_menu = screen_at("top menu");
  EXPECT_EQ(top_menu.row(4, 3, 47), "|システム          KZ     .BIN              |"_sjis)
      << top_menu.utf8();
  EXPECT_EQ(top_menu.row(8, 3, 5), "+--"_sjis);
  EXPECT_FALSE(top_menu.shows("チャンネル 1"));
  EXPECT_FALSE(tree_.exists("KZ/KZ.BIN"));
  EXPECT_FALSE(tree_.exists("KZ/CHANNEL.BIN"));
}

}  // namespace
}  // namespace setup_testing
