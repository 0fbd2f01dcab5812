// Start-up, the main menu, the board lists and shut-down of the maintenance
// program, on generated homes.
#include "maint/board_list.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "maint_fixture.h"
#include "store/format.h"

namespace maint_testing {
namespace {

using store::BoardKind;

class BoardLists : public MaintTest {
 protected:
  // The tree of the message list:
  //   TOP ── (GENERAL) ── [NEWS] 30 messages, [OFF] not in use,
  //            └ (DEEP1) └ (DEEP2) └ (DEEP3) └ (DEEP4) └ [LONGNAME] wrapped numbers
  //       ── (CLOSED) not in use └ [INSIDE]
  //       └─ <ONELINE> whose first record carries number 0
  void build_message_tree() {
    add_message_board(0, 1, "GENERAL", true);
    add_message_board(1, 3, "NEWS");
    add_message_board(1, 10, "OFF").in_use = 0;
    add_message_board(1, 4, "DEEP1", true);
    add_message_board(4, 5, "DEEP2", true);
    add_message_board(5, 6, "DEEP3", true);
    add_message_board(6, 7, "DEEP4", true);
    add_message_board(7, 9, "LONGNAME");
    add_message_board(0, 11, "CLOSED", true).in_use = 0;
    add_message_board(11, 12, "INSIDE");
    add_message_board(0, 2, "ONELINE").one_line = 1;
    save_boards();
    write_messages("NEWS", numbered(1, 30));
    write_messages("LONGNAME", numbered(9998, 4));
    write_messages("ONELINE", {{0}, {1}, {2}});
  }

  static std::string board_line(std::string_view drawn, int number, std::string_view name,
                                int count) {
    return store::format("%-36.*s%3d:%-32.*s %5d", static_cast<int>(drawn.size()), drawn.data(),
                         number, static_cast<int>(name.size()), name.data(), count);
  }
  static std::string tree_line(std::string_view drawn, int number, std::string_view name) {
    return store::format("%-36.*s%3d:%-32.*s", static_cast<int>(drawn.size()), drawn.data(), number,
                         static_cast<int>(name.size()), name.data());
  }
};

TEST_F(BoardLists, MessageLinesDrawTheTreeWithCounts) {
  build_message_tree();
  start();
  maint::MaintenanceContext c = context();
  ASSERT_TRUE(maint::load_board_tree(c, store::BoardKind::message));
  const std::string blanks(24, ' ');
  const std::vector<std::string> expected = {
      store::format("%-36s%3d:%-32s登録数", "(TOP)", 0, "メッセージトップ"),
      tree_line(" |----(GENERAL)", 1, "ボードGENERAL"),
      board_line(" |    |----[NEWS]", 3, "ボードNEWS", 30),
      board_line(" |    |････[OFF]", 10, "ボードOFF", 0),
      tree_line(" |    ･----(DEEP1)", 4, "ボードDEEP1"),
      tree_line(" |         ･----(DEEP2)", 5, "ボードDEEP2"),
      tree_line(" |              ･----(DEEP3)", 6, "ボードDEEP3"),
      tree_line(" |                   ･----(DEEP4)", 7, "ボードDEEP4"),
      // Six levels down the drawn text is 41 bytes: cut at 36, the number in place.
      board_line(" |" + blanks + "･----[LONG", 9, "ボードLONGNAME", 4),
      tree_line(" |････(CLOSED)", 11, "ボードCLOSED"),
      board_line(" |    ･････[INSIDE]", 12, "ボードINSIDE", 0),
      board_line(" ･----<ONELINE>", 2, "ボードONELINE", 0),
  };
  const std::vector<std::string> lines = maint::message_board_lines(records_->message_boards);
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(ScreenText{lines[i]}, ScreenText{expected[i]}) << i;
    EXPECT_EQ(maint::board_number_of_line(lines[i]), i == 0 ? 0 : atoi(expected[i].c_str() + 36));
  }
}

TEST_F(BoardLists, FileLinesCountEveryEntryAndLeaveTreeNamesUnpadded) {
  add_file_board(0, 1, "TOOLS", true);
  add_file_board(1, 2, "ARCHIVE");
  save_boards();
  write_entries("ARCHIVE", {entry("A.LZH"), entry("B.LZH", 1), entry("C.LZH")});
  start();
  maint::MaintenanceContext c = context();
  ASSERT_TRUE(maint::load_board_tree(c, store::BoardKind::file));
  const std::vector<std::string> lines = maint::file_board_lines(records_->file_boards);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(ScreenText{lines[0]},
            ScreenText{store::format("%-36s%3d:%-32s登録数", "(TOP)", 0, "ファイルトップ")});
  EXPECT_EQ(ScreenText{lines[1]},
            ScreenText{store::format("%-36s%3d:%s", " ･----(TOOLS)", 1, "ボードTOOLS")});
  EXPECT_EQ(ScreenText{lines[2]},
            ScreenText{board_line("      ･----[ARCHIVE]", 2, "ボードARCHIVE", 3)});
}

TEST_F(BoardLists, ProgramRunsMenuListAndEndsWithTheScreenAsBefore) {
  build_message_tree();
  start();
  // What the terminal showed before the program.
  platform::Screen& screen = console_->screen();
  screen.set_attribute(7);
  for (int r = 1; r <= screen.rows(); ++r) {
    screen.place_cursor(1, r);
    screen.write(std::string(80, static_cast<char>('a' + r % 26)));
  }
  const std::vector<platform::Cell> before = screen.read_cells({1, 1, 80, 25});
  std::uint16_t title_attributes[4] = {};
  backend_->on_render = [&](const platform::Screen& s) {
    if (title_attributes[0] == 0 && s.row_text(1).starts_with("KZ Maintenance"))
      for (int i = 0; i < 4; ++i)
        title_attributes[i] = s.cell(std::array{1, 16, 23, 33}[i], 1).attribute;
  };

  keys("[ESC] N");  // not yet
  keys("[RET]");    // the message boards
  // Move, stay, bottom, top; SPC selects nothing here; leave.
  keys("[DOWN] [DOWN] [ESC] N [F03] ^[RLDN] [DOWN] [DOWN] [SPC] [ESC] Y");
  keys("[ESC] Y");  // end the program
  EXPECT_EQ(maint::run_maintenance(*toolkit_, *records_), 0);

  int menu = screen_showing("メッセージボード  メンテナンス");
  ASSERT_GE(menu, 0);
  EXPECT_EQ(kept_row(menu, 1, 1, 44), "KZ Maintenance ＫＺＭ ver1.30.1 Maintenance "_sjis);
  EXPECT_EQ(kept_row(menu, 4, 3, 34), "|メッセージボード  メンテナンス|"_sjis);
  EXPECT_EQ(kept_row(menu, 5, 4, 33), "ファイルボード    メンテナンス"_sjis);
  EXPECT_EQ(title_attributes[0], 15);
  EXPECT_EQ(title_attributes[1], 14);
  EXPECT_EQ(title_attributes[2], 15);
  EXPECT_EQ(title_attributes[3], 3);
  // Cancel then N gives the menu back.
  int prompt = screen_showing("終了していいですか (y/n)");
  ASSERT_GE(prompt, 0);
  EXPECT_GE(screen_showing("メッセージボード  メンテナンス", prompt + 1), 0);

  // The load shows its progress window at 12,10, then the list from row 3.
  int loading = screen_showing("メッセージボードデータ読み込み");
  ASSERT_GE(loading, 0);
  EXPECT_EQ(kept_row(loading, 10, 12, 16), "+- メ"_sjis);
  int list = screen_showing("(GENERAL)");
  ASSERT_GE(list, 0);
  EXPECT_EQ(kept_row(list, 2, 1, 2), "+-"_sjis);
  EXPECT_EQ(kept_row(list, 3, 2, 79),
            ScreenText{store::format("%-36s%3d:%-32s登録数", "(TOP)", 0, "メッセージトップ")});
  EXPECT_EQ(kept_row(list, 5, 2, 79),
            ScreenText{board_line(" |    |----[NEWS]", 3, "ボードNEWS", 30)});

  EXPECT_FALSE(shown("何個のメッセージを削除しますか"));

  // Shut down: the screen as it was, the cursor at the start of its row.
  EXPECT_EQ(screen.read_cells({1, 1, 80, 25}), before);
  EXPECT_EQ(screen.screen_cursor_column(), 1);
  EXPECT_EQ(screen.screen_cursor_row(), toolkit_->start_row());
}

TEST_F(BoardLists, UnreadableRecordsShowTheErrorAndReturnToTheMenu) {
  start();  // no MBOARD.BIN: the first read creates it empty and fails
  keys("[DOWN] [RET] [RET] [ESC] Y");
  EXPECT_EQ(maint::run_maintenance(*toolkit_, *records_), 0);
  int error = screen_showing("ファイルボードデータが読めないので異常終了します");
  ASSERT_GE(error, 0);
  EXPECT_LT(screen_showing("(TOP)"), 0);
  EXPECT_GE(screen_showing("終了していいですか", error), 0);
}

// KZ.BIN is read before the terminal is touched: the message is all there is.
TEST(MaintenanceProgram, BrokenSystemRecordEndsWith255BeforeTheScreen) {
  testing_support::TempTree tree;
  tree.write_file("KZ.BIN", std::string(2047, '\0'));  // one byte short
  const std::string command = "cd " + tree.root() + " && env -i LANG=C KZ_HOME=" + tree.root() +
                              " " + KZM_PATH + " </dev/null 2>" + tree.path("err");
  FILE* program = popen(command.c_str(), "r");
  ASSERT_NE(program, nullptr);
  std::string output;
  char buffer[256];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, program)) > 0;)
    output.append(buffer, got);
  const int status = pclose(program);
  EXPECT_EQ(ScreenText{output}, "KZ.BIN が異常です\nKZS で KZ.BIN を作ってください\n"_sjis);
  // Standard error names the file it read, so that a wrong KZ_HOME shows.
  EXPECT_NE(testing_support::read_host_file(tree.path("err")).find(tree.root() + "/KZ.BIN"),
            std::string::npos);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
}

}  // namespace
}  // namespace maint_testing
