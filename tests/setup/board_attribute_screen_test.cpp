// The board attribute screens on the test backend: labels, a board made a
// tree and back, the top tree's protected items, the default jump menu and
// the jump reply list. The screen's frame is at column 10, row 5; item k is
// on row 5 + k.
#include <gtest/gtest.h>

#include <string>

#include "board_test_fixture.h"
#include "store/format.h"

namespace {

using board_testing::BoardEditorTest;
using board_testing::link;
using board_testing::operator""_sjis;
using board_testing::shown_at;
using store::BoardKind;

// Item k of the attribute screen lies on row 5 + k from column 11.
::testing::AssertionResult item_shown(const std::vector<board_testing::ScreenText>& rows, int k,
                                      std::string_view text) {
  // Compares just as many bytes as `text` has, so a heading given without its value still matches,
  // as for item 15 below.
  return shown_at(rows, 5 + k, 11, text);
}

// The cursor starts on item 1, so item k takes downs(k - 1). The trailing blank lets the next key
// be appended directly.
std::string downs(int n) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += "[DOWN] ";
  return keys;
}

// Empties a preset text field of up to n bytes.
std::string clear_field(int n) {
  // n is an upper bound: clear_field(8) sends eight [BS] for the seven bytes of MESS001, and the
  // surplus does no harm.
  std::string keys = "[DEL]";
  for (int i = 0; i < n; ++i) keys += " [BS]";
  return keys + " ";
}

class AttributeScreen : public BoardEditorTest {
 protected:
  // Boards 1 to 4 under the top.
  void four_boards(const std::function<void(store::MessageBoardTree&)>& more = {}) {
    write_messages([&](store::MessageBoardTree& boards) {
      // link() resets is_tree, in_use and parent, so `more` has to run after these calls or such
      // changes to boards 1 to 4 would be lost.
      for (int n = 1; n <= 4; ++n) link(boards, 0, n);
      if (more) more(boards);
    });
  }
};

TEST_F(AttributeScreen, LabelsMustBeDosFileNames) {
  struct Case {
    const char* typed;
    const char* label;  // afterwards
  };
  const Case cases[] = {
      {"NEWS-01", "NEWS-01"}, {"{}~`@^_-", "{}~`@^_-"}, {"!#$%&'()", "!#$%&'()"},
      {"NEW S", "MESS001"},   {"NEW.S", "MESS001"},     {"C++", "MESS001"},
      {"A=B", "MESS001"},     {"Aあ", "MESS001"},
  };
  // Written once for all cases: each run answers N to saving, so the next one loads board 1 as
  // MESS001 again.
  four_boards();
  for (const Case& c : cases) {
    // A refused label leaves the default one in place. That works as a mark because no case types
    // MESS001 itself.
    const bool refused = std::string(c.label) == "MESS001";
    // Board 1's attribute screen, item 4.
    keys("[DOWN] [RET] " + downs(3) + "[RET] " + clear_field(8));
    // Sent through type(), since blanks separate the keys of a script and "NEW S" has to keep its
    // own.
    type(c.typed);
    // A refusal shows a message that takes one key, the X. Then one [ESC] leaves the attribute
    // screen and one the tree editor, and N Y ends without saving.
    run(store::BoardKind::message, refused ? "[RET] X [ESC] [ESC] N Y" : "[RET] [ESC] [ESC] N Y");
    EXPECT_EQ(messages_[1].label.str(), c.label) << c.typed;
    EXPECT_EQ(ever_shown("ラベルに使用できない文字が含まれています"_sjis), refused) << c.typed;
  }
}

TEST_F(AttributeScreen, BoardMadeATreeAndBackKeepsItsBoardSettings) {
  four_boards([](store::MessageBoardTree& boards) {
    // The tree form stops at item 10 and shows neither of these values, so both must survive in
    // the record while board 1 is a tree.
    boards[1].res_allowed = 0;
    boards[1].forced_patrol = 1;
  });
  // Board 1: item 2 twice.
  run(store::BoardKind::message, "[DOWN] [RET] [DOWN] [RET] [RET] [ESC] [ESC] N Y");
  // Nine keys are sent. With five to come, the first [RET] on item 2 has made board 1 a tree; with
  // four to come, the second has turned it back.
  const auto& as_tree = shown_before(5);
  EXPECT_TRUE(shown_at(as_tree, 5, 10, "+-   1 (MESS001) メッセ"));
  EXPECT_TRUE(item_shown(as_tree, 2, "属性               : ツリー"));
  EXPECT_TRUE(shown_at(as_tree, 16, 10, "+-"));          // ten items, the frame below
  EXPECT_TRUE(shown_at(as_tree, 17, 10, "          "));  // the rows it left restored
  const auto& as_board = shown_before(4);
  EXPECT_TRUE(shown_at(as_board, 5, 10, "+-   1 [MESS001] メッセ"));
  EXPECT_TRUE(item_shown(as_board, 11, "レス               : 禁止"));
  EXPECT_TRUE(item_shown(as_board, 14, "強制巡回           : ＯＮ"));
  EXPECT_TRUE(item_shown(as_board, 15, "ジャンプ許可／禁止 "));
  EXPECT_TRUE(shown_at(as_board, 21, 10, "+-"));
  EXPECT_EQ(messages_[1].is_tree, 0);
}

TEST_F(AttributeScreen, TreeWithChildrenStaysATree) {
  write_messages([](store::MessageBoardTree& boards) {
    link(boards, 0, 1, true);
    link(boards, 1, 2);
  });
  run(store::BoardKind::message, "[DOWN] [RET] [DOWN] [RET] X [ESC] [ESC] N Y");
  EXPECT_TRUE(ever_shown(" 子階層が空で無いのでツリーからボードに変更できません "_sjis));
  EXPECT_EQ(messages_[1].is_tree, 1);
}

TEST_F(AttributeScreen, TopTreeShowsItsForcedSettingsAsNotNeeded) {
  struct Case {
    store::BoardKind kind;
    const char* title;
    std::vector<const char*> lines;
  };
  const Case cases[] = {
      {store::BoardKind::message,
       "+-   0 (TOP) メッセージトップ -",
       {"ボード番号         : 0", "属性               : 設定不要", "使用状況           : 設定不要",
        "ラベル             : TOP", "ボード名           : メッセージトップ",
        "使用ドライブ       : A", "読レベル           : 設定不要", "書レベル           : 設定不要",
        "デフォルトエントリ : 設定不要", "デフォルト巡回     : 設定不要"}},
      {store::BoardKind::file,
       "+-   0 [TOP] ファイルトップ -",
       {"ボード番号         : 0", "属性               : 設定不要", "使用状況           : 設定不要",
        "ラベル             : TOP", "ボード名           : ファイルトップ", "使用ドライブ       : A",
        "読レベル           : 設定不要", "書レベル           : 設定不要",
        "デフォルトエントリ : 設定不要", "デフォルト巡回     : 設定不要",
        "ダウンレベル       : 設定不要"}},
  };
  for (const Case& c : cases) {
    if (c.kind == store::BoardKind::message)
      write_messages([](store::MessageBoardTree& boards) { link(boards, 0, 1); });
    else
      write_files([](store::FileBoardTree& boards) { link(boards, 0, 1); });
    // Select on every protected line: none of them opens anything.
    std::string script = "[RET] ";
    // Item 1 is passed over because selecting it on the top brings up a message that waits for a
    // key. Were a protected line to open something, the following keys would go there and upset
    // the screen checked below.
    for (int item = 2; item <= static_cast<int>(c.lines.size()); ++item) {
      script += "[DOWN] ";
      if (std::string(c.lines[static_cast<std::size_t>(item - 1)]).ends_with("設定不要"_sjis.sjis))
        script += "[RET] ";
    }
    run(c.kind, script + "[ESC] [ESC] N Y");
    // Four keys are left however long the script is: this is the screen after the last select.
    const auto& rows = shown_before(4);
    EXPECT_TRUE(shown_at(rows, 5, 10, c.title));
    const int count = static_cast<int>(c.lines.size());
    for (int k = 1; k <= count; ++k)
      EXPECT_TRUE(item_shown(rows, k, c.lines[static_cast<std::size_t>(k - 1)]));
    EXPECT_TRUE(shown_at(rows, 6 + count, 10, "+-"));
    const store::BoardRecord& top = c.kind == store::BoardKind::message
                                        ? static_cast<store::BoardRecord&>(messages_[0])
                                        : static_cast<store::BoardRecord&>(files_[0]);
    EXPECT_EQ(top.is_tree, 1);
    EXPECT_EQ(top.read_level, 0);
  }
}

TEST_F(AttributeScreen, DefaultJumpMenuListsReachableBoardsOnly) {
  struct Case {
    const char* what;
    int jump_before;
    const char* keys;  // in the menu
    int jump_after;
  };
  // Board 1 edits its default jump; board 3 is a one-line board, 4 a tree.
  const Case cases[] = {
      {"the cursor starts on the target", 2, "[RET]", 2},
      {"a one-line target is not listed: the last line", 3, "[RET]", 5},
      {"none: the cursor on the first line", 0, "[DOWN] [RET]", 1},
      {"the first line means none", 2, "[F02] [RET]", 0},
      {"cancel keeps the value", 3, "[F02] [ESC]", 3},
  };
  for (const Case& c : cases) {
    four_boards([&](store::MessageBoardTree& boards) {
      // Board 3 and tree 4 get no line in the menu, but board 5 under the tree does, so the lines
      // are none, 1, 2 and 5. A target of 3 therefore puts the cursor on the last line, and [RET]
      // stores 5.
      boards[3].one_line = 1;
      boards[4].is_tree = 1;
      link(boards, 4, 5);
      boards[1].default_jump = static_cast<std::int16_t>(c.jump_before);
    });
    keys("[DOWN] [RET] " + downs(11) + "[RET] ");
    run(store::BoardKind::message, std::string(c.keys) + " [ESC] [ESC] N Y");
    EXPECT_EQ(messages_[1].default_jump, c.jump_after) << c.what;
  }
  // The menu of the last case at column 10, row 3, and item 12 showing the
  // target that the menu leaves out.
  const auto& rows = shown_before(6);
  // run() forgets earlier screens, so this is the last case with six keys to come: the menu just
  // opened, before [F02].
  EXPECT_TRUE(shown_at(rows, 3, 10, "+- デフォルトジャンプ "));
  const char* lines[] = {"    [        ] 禁止", "  1 [MESS001 ] メッセージボード001",
                         "  2 [MESS002 ] メッセージボード002",
                         "  5 [MESS005 ] メッセージボード005"};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(shown_at(rows, 4 + i, 11, lines[i]));
  EXPECT_TRUE(shown_at(rows, 8, 10, "+-"));
  EXPECT_TRUE(item_shown(rows, 12, "デフォルトジャンプ : MESS003(3)"));
}

TEST_F(AttributeScreen, JumpReplyListAllowsOrDeniesBoardByBoard) {
  four_boards([](store::MessageBoardTree& boards) {
    // Tree 3 gets no line in the list; its child 5 stands in its place, between 2 and 4.
    boards[3].is_tree = 1;
    link(boards, 3, 5);
  });
  // Board 1, item 15: "---", then the line of board 5 (lines: +++, ---, 2, 5, 4).
  keys("[DOWN] [RET] " + downs(14) + "[RET] ");
  run(store::BoardKind::message, "[DOWN] [RET] [DOWN] [DOWN] [RET] [ESC] [ESC] [ESC] N Y");
  const store::MessageBoardRecord& board = messages_[1];
  // "---" denies all numbers from 0 to 255 except board 1 itself, whether or not they have a line
  // in the list. The [RET] on the line of board 5 then allows that one again.
  for (int n = 0; n < 256; ++n) EXPECT_EQ(board.jump_reply_denied(n), n != 1 && n != 5) << n;
  // The list at column 16, row 3, as it stood after "---": every board denied.
  const auto& rows = shown_before(8);
  // Eight of the ten keys are still to come here, so board 5 is not yet allowed again.
  EXPECT_TRUE(shown_at(rows, 3, 16, "+- ジャンプレス許可／禁止ボード設定 "));
  const char* lines[] = {
      "   +++ [        ] どのボードにもジャンプレス許可",
      "   --- [        ] どのボードにもジャンプレス禁止", "×   2 [MESS002 ] メッセージボード002",
      "×   5 [MESS005 ] メッセージボード005", "×   4 [MESS004 ] メッセージボード004"};
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(shown_at(rows, 4 + i, 17, lines[i]));
  EXPECT_TRUE(ever_shown("○   5 [MESS005 ] メッセージボード005"_sjis));
}

TEST_F(AttributeScreen, AllowAllClearsEveryBit) {
  four_boards([](store::MessageBoardTree& boards) {
    // Sets 86 bits, 0 to 255 in steps of three, most of them for numbers without a line in the
    // list. "+++" has to clear those too, not just the listed boards.
    for (int n = 0; n < 256; n += 3) boards[2].set_jump_reply_denied(n, true);
  });
  keys("[DOWN] [DOWN] [RET] " + downs(14) + "[RET] ");
  run(store::BoardKind::message, "[RET] [ESC] [ESC] [ESC] N Y");
  EXPECT_EQ(messages_[2].denied_jump_reply_count(), 0);
}

}  // namespace
