// The board tree editor on the test backend: the drawn view, deleting,
// placing free boards, the tree stack, renumbering, loading and saving. The
// screen has 25 rows (R = 24): the view's items lie on rows 3-22, columns
// 2-79; the tree stack is on row 24.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "board_test_fixture.h"
#include "platform/fault_injection.h"
#include "platform/home.h"
#include "store/format.h"
#include "store/maintenance_journal.h"
#include "support/temp_tree.h"

namespace {

using board_testing::BoardEditorTest;
using board_testing::link;
using board_testing::operator""_sjis;
using board_testing::ScreenText;
using store::BoardKind;
using testing_support::read_fixture;

// A view line as the editor draws it (a tree's shorter line is padded by the
// window to the same width).
ScreenText view_line(const std::string& drawn, int n, const std::string& name) {
  return {store::format("%-42s%3d:%-32s", drawn.c_str(), n, name.c_str())};
}
ScreenText board_line(const std::string& drawn, int n) {
  return view_line(drawn, n, store::format("メッセージボード%03d", n));
}

// The view's item k (1-based) as shown.
ScreenText item_row(const std::vector<ScreenText>& rows, int k) {
  const std::string& row = rows[static_cast<std::size_t>(k + 1)].sjis;
  return {row.substr(1, 78)};
}

class TreeEditor : public BoardEditorTest {};

// top ─ tree 1 (two boards 2, 3), tree 4 not in use (one one-line board 5 in use)
void small_tree(store::MessageBoardTree& boards) {
  link(boards, 0, 1, true);
  link(boards, 1, 2);
  link(boards, 1, 3);
  link(boards, 0, 4, true, false);
  link(boards, 4, 5);
  boards[5].one_line = 1;
}

TEST_F(TreeEditor, DrawsPrefixesConnectorsAndNumbers) {
  write_messages(small_tree);
  run(store::BoardKind::message, "[ESC] N Y");
  const auto& rows = shown_before(3);
  EXPECT_EQ(item_row(rows, 1), view_line("(TOP)", 0, "メッセージトップ"));
  EXPECT_EQ(item_row(rows, 2), board_line(" |----(MESS001)", 1));
  EXPECT_EQ(item_row(rows, 3), board_line(" |    |----[MESS002]", 2));
  EXPECT_EQ(item_row(rows, 4), board_line(" |    ･----[MESS003]", 3));
  EXPECT_EQ(item_row(rows, 5), board_line(" ･････(MESS004)", 4));
  EXPECT_EQ(item_row(rows, 6), board_line("      ･････<MESS005>", 5));
  // The window holds the six lines; the frame closes below them.
  EXPECT_EQ(rows[8].sjis.substr(0, 2), "+-");
}

TEST_F(TreeEditor, LoneLeadBytesAndControlBytesAreDrawnAsBlanks) {
  write_messages([](store::MessageBoardTree& boards) {
    small_tree(boards);
    boards[2].label.assign("AB\x81");
    boards[3].set_name_with_full_capacity("X\nY\x9f");
  });
  run(store::BoardKind::message, "[ESC] N Y");
  const auto& rows = shown_before(3);
  EXPECT_EQ(item_row(rows, 3), board_line(" |    |----[AB ]", 2));
  EXPECT_EQ(item_row(rows, 4), view_line(" |    ･----[MESS003]", 3, "X Y "));
  EXPECT_EQ(item_row(rows, 5), board_line(" ･････(MESS004)", 4));
}

TEST_F(TreeEditor, DeleteIsRefusedForTheTopAndForATreeWithChildren) {
  write_messages(small_tree);
  // D on the top, D on tree 1, then push its two boards and pop them under
  // tree 4, and D on tree 1 again.
  run(store::BoardKind::message,
      "D X [DOWN] D X [DOWN] [DEL] [DEL] [INS] [RET] [INS] [RET] [UP] D Y [ESC] N Y");
  EXPECT_TRUE(ever_shown("ツリートップは削除できません"_sjis));
  EXPECT_TRUE(ever_shown("子階層が空で無いので削除できません"_sjis));
  EXPECT_TRUE(ever_shown("削除しますか (y/n)"_sjis));
  EXPECT_EQ(messages_[1].parent, -1);
  EXPECT_EQ(messages_[1].in_use, 0);
  EXPECT_EQ(messages_[0].children, (std::vector<std::int16_t>{4}));
  // Popped under tree 4, each first: 2 came last.
  EXPECT_EQ(messages_[4].children, (std::vector<std::int16_t>{2, 3, 5}));
  EXPECT_EQ(messages_[2].parent, 4);
  EXPECT_EQ(messages_[3].parent, 4);
}

TEST_F(TreeEditor, DeletedFileBoardKeepsBeingInUse) {
  write_files([](store::FileBoardTree& boards) { link(boards, 0, 1); });
  run(store::BoardKind::file, "[DOWN] D Y [ESC] N Y");
  EXPECT_EQ(files_[1].parent, -1);
  EXPECT_EQ(files_[1].in_use, 1);
  EXPECT_TRUE(files_[0].children.empty());
}

TEST_F(TreeEditor, FreeBoardsArePlacedAtTheCursor) {
  struct Case {
    const char* what;
    const char* keys;
    std::vector<std::int16_t> top, tree_1;
    int parent_of_6;
    int in_use_of_6;
  };
  // Free records are 6, 7, ...: [RET] in the menu takes 6.
  const Case cases[] = {
      {"on the top line: first under the top", "K [RET]", {6, 1, 4}, {2, 3}, 0, 1},
      {"on a board line: right after it", "[DOWN] [DOWN] K [RET]", {1, 4}, {2, 6, 3}, 1, 1},
      {"on a tree line, under it", "[DOWN] K [RET] [RET]", {1, 4}, {6, 2, 3}, 1, 1},
      {"on a tree line, after it", "[DOWN] K [RET] [DOWN] [RET]", {1, 6, 4}, {2, 3}, 0, 1},
      {"on a tree line, the question cancelled", "[DOWN] K [RET] [ESC]", {1, 4}, {2, 3}, -1, 1},
      {"the board menu cancelled", "K [ESC]", {1, 4}, {2, 3}, -1, 0},
  };
  write_messages(small_tree);
  for (const Case& c : cases) {
    run(store::BoardKind::message, std::string(c.keys) + " [ESC] N Y");
    EXPECT_EQ(messages_[0].children, c.top) << c.what;
    EXPECT_EQ(messages_[1].children, c.tree_1) << c.what;
    EXPECT_EQ(messages_[6].parent, c.parent_of_6) << c.what;
    // Chosen means in use, placed or not.
    EXPECT_EQ(messages_[6].in_use, c.in_use_of_6) << c.what;
  }
}

TEST_F(TreeEditor, BoardMenuListsTheFreeRecordsInTheirForms) {
  write_messages([](store::MessageBoardTree& boards) {
    for (int n = 1; n < 256; ++n) link(boards, 0, n);
    // Two records left free: a tree and a one-line board.
    for (int n : {3, 200}) {
      boards.remove_child(0, n);
      boards[n].parent = -1;
    }
    boards[3].is_tree = 1;
    boards[200].one_line = 1;
  });
  run(store::BoardKind::message, "K [ESC] [ESC] N Y");
  // The menu's frame at column 10, row 3; its title from column 12.
  const auto& rows = shown_before(4);
  EXPECT_EQ(rows[2].sjis.substr(9, 18), "+- ボード番号選択 "_sjis.sjis);
  EXPECT_EQ(rows[3].sjis.substr(10, 47),
            "  3 (MESS003 ) メッセージボード003             "_sjis.sjis);
  EXPECT_EQ(rows[4].sjis.substr(10, 47),
            "200 <MESS200 > メッセージボード200             "_sjis.sjis);
}

TEST_F(TreeEditor, NoFreeBoardMeansNoMenu) {
  write_files([](store::FileBoardTree& boards) {
    for (int n = 1; n < 256; ++n) link(boards, 0, n);
  });
  run(store::BoardKind::file, "K [ESC] N Y");  // K ends at once: the next key leaves
  EXPECT_EQ(files_[0].children.size(), 255u);
}

TEST_F(TreeEditor, TreeStackHoldsSevenMessageOrEightFileEntries) {
  struct Case {
    store::BoardKind kind;
    int held;
  };
  for (const Case c : {Case{store::BoardKind::message, 7}, Case{store::BoardKind::file, 8}}) {
    auto nine = [](store::BoardTree& boards) {
      for (int n = 1; n <= 9; ++n) link(boards, 0, n, n == 2);
    };
    if (c.kind == store::BoardKind::message)
      write_messages(nine);
    else
      write_files(nine);
    // Nine pushes on the second line, a refused leave, then pop all back.
    std::string script = "[DOWN]";
    for (int i = 0; i < 9; ++i) script += " [DEL]";
    script += " [ESC] X";
    for (int i = 0; i < c.held; ++i) script += " [INS]";
    script += " [ESC] N Y";
    run(c.kind, script);

    store::BoardTree& boards = c.kind == store::BoardKind::message
                                   ? static_cast<store::BoardTree&>(messages_)
                                   : static_cast<store::BoardTree&>(files_);
    const std::size_t before_leave = 3 + static_cast<std::size_t>(c.held) + 2;
    const std::string stack_row = shown_before(before_leave)[23].sjis;
    const std::string prefix = c.kind == store::BoardKind::message ? "MESS" : "FILE";
    std::string expected = "  [" + prefix + "001 ] (" + prefix + "002 ) ";
    for (int n = 3; n <= c.held; ++n) expected += store::format("[%s%03d ] ", prefix.c_str(), n);
    if (c.held == 8) expected.resize(80);  // the eighth entry starts in column 80
    EXPECT_EQ(stack_row.substr(0, expected.size()), expected);
    EXPECT_TRUE(ever_shown("ツリースタックが空でないので終了できません"_sjis));
    // The first record not pushed stayed on the second line; the popped ones
    // came back in reverse order, each right after it.
    std::vector<std::int16_t> expected_top = {static_cast<std::int16_t>(c.held + 1)};
    for (int n = 1; n <= 9; ++n)
      if (n != c.held + 1) expected_top.push_back(static_cast<std::int16_t>(n));
    EXPECT_EQ(boards.record(0).children, expected_top);
    for (int n = 1; n <= 9; ++n) EXPECT_EQ(boards.record(n).parent, 0) << n;
  }
}

// top ─ 1, tree 5 "PROG" (child 7), 3; record 9 free with its default label.
// Board 3 jumps to 5 by default and denies jump replies to 9.
void renumber_tree(store::MessageBoardTree& boards) {
  link(boards, 0, 1);
  link(boards, 0, 5, true);
  link(boards, 5, 7);
  link(boards, 0, 3);
  boards[5].label.assign("PROG");
  boards[5].set_name_with_full_capacity("プログラム");
  boards[5].read_level = 3;
  boards[3].default_jump = 5;
  boards[3].set_jump_reply_denied(9, true);
  boards[9].read_level = 2;
}

TEST_F(TreeEditor, RenumberExchangesTwoPlacesAndEveryReference) {
  write_messages(renumber_tree);
  // Line 3 is tree 5: its attribute screen, item 1, the ninth line of the menu.
  run(store::BoardKind::message,
      "[DOWN] [DOWN] [RET] [RET] [DOWN] [DOWN] [DOWN] [DOWN] [DOWN] [DOWN] [DOWN] [DOWN] [RET] "
      "[ESC] [ESC] N Y");
  const store::MessageBoardRecord& moved = messages_[9];
  EXPECT_EQ(moved.number, 9);
  EXPECT_EQ(moved.label.str(), "PROG");
  EXPECT_EQ(moved.read_level, 3);
  EXPECT_EQ(moved.is_tree, 1);
  EXPECT_EQ(moved.children, (std::vector<std::int16_t>{7}));
  EXPECT_EQ(moved.parent, 0);
  // The former record 9 carried the default label of 9: it takes those of 5.
  const store::MessageBoardRecord& former = messages_[5];
  EXPECT_EQ(former.number, 5);
  EXPECT_EQ(former.label.str(), "MESS005");
  EXPECT_EQ(std::string(former.name.view()), "メッセージボード005");
  EXPECT_EQ(former.read_level, 2);
  EXPECT_EQ(former.parent, -1);
  EXPECT_EQ(messages_[0].children, (std::vector<std::int16_t>{1, 9, 3}));
  EXPECT_EQ(messages_[7].parent, 9);
  EXPECT_EQ(messages_[3].default_jump, 9);
  EXPECT_TRUE(messages_[3].jump_reply_denied(5));
  EXPECT_FALSE(messages_[3].jump_reply_denied(9));
  // The screen went on with the record at its new number.
  EXPECT_TRUE(ever_shown("  9 (PROG) プログラム"_sjis));
}

TEST_F(TreeEditor, RenumberKeepsTheTreeStackInStep) {
  write_messages(renumber_tree);
  // Push board 1 (line 2), renumber board 3 (then line 4) to 1, and pop
  // after it: the stack entry followed its record to 3.
  run(store::BoardKind::message,
      "[DOWN] [DEL] [DOWN] [DOWN] [RET] [RET] [RET] [ESC] [INS] [ESC] N Y");
  EXPECT_EQ(messages_[1].default_jump, 5);  // board 3's settings moved to 1
  EXPECT_EQ(messages_[3].label.str(), "MESS003");
  EXPECT_EQ(messages_[0].children, (std::vector<std::int16_t>{5, 1, 3}));
  for (int n = 0; n < 256; ++n) EXPECT_NE(messages_[n].parent, -2) << n;
}

TEST_F(TreeEditor, TopTreeKeepsItsNumber) {
  write_messages(small_tree);
  run(store::BoardKind::message, "[RET] [RET] X [ESC] [ESC] N Y");
  EXPECT_TRUE(ever_shown("トップツリーは番号変更できません"_sjis));
  EXPECT_EQ(messages_[0].label.str(), "TOP");
}

TEST_F(TreeEditor, MissingRecordFileGivesAFreshTree) {
  run(store::BoardKind::message, "X [ESC] N Y");
  EXPECT_TRUE(ever_shown("メッセージボードコンフィグが無いので、新しく作ります"_sjis));
  // Only the top's line, the window as wide as it.
  const auto& rows = shown_before(3);
  EXPECT_EQ(rows[2].sjis.substr(1, 63),
            store::format("%-42s%3d:%s|", "(TOP)", 0, "メッセージトップ"));
  EXPECT_EQ(rows[3].sjis.substr(0, 2), "+-");
  EXPECT_FALSE(dir_.exists("home/MCHAIN.BIN"));
}

TEST_F(TreeEditor, ShortRecordFileStopsTheEditor) {
  write_files([](store::FileBoardTree& boards) { link(boards, 0, 1); });
  const std::string whole = home_file("FBOARD.BIN");
  dir_.write_file("home/FBOARD.BIN", whole.substr(0, 3 * 128 + 5));
  run(store::BoardKind::file, "X X");
  EXPECT_TRUE(ever_shown("3 番以降のファイルボードコンフィグが読めません"_sjis));
  EXPECT_TRUE(ever_shown("おかしい"_sjis));
  EXPECT_EQ(home_file("FBOARD.BIN"), whole.substr(0, 3 * 128 + 5));
}

TEST_F(TreeEditor, SavingUnchangedGivesTheSameFiles) {
  for (const char* name : {"MBOARD.BIN", "MCHAIN.BIN"})
    dir_.write_file(std::string("home/") + name, read_fixture(std::string("mess_") + name));
  run(store::BoardKind::message, "[ESC] Y");
  EXPECT_TRUE(home_file("MBOARD.BIN") == read_fixture("mess_MBOARD.BIN"));
  EXPECT_EQ(home_file("MCHAIN.BIN"), read_fixture("mess_MCHAIN.BIN"));
}

// A prune cut off on one of the message boards blocks saving the message
// tree (and only that tree) until it is settled in KZM.
TEST_F(TreeEditor, SaveIsRefusedWhileAMaintenanceRunOnTheTreeIsUnfinished) {
  testing_support::ScopedEnv home("KZ_HOME", dir_.path("home").c_str());
  store::Journal journal;
  journal.board_kind = store::JournalBoardKind::message;
  journal.board_number = 2;
  const std::vector<std::uint8_t> bytes = store::encode_journal(journal);
  dir_.write_file("home/KZM.JNL", std::string(bytes.begin(), bytes.end()));
  for (const char* name : {"MBOARD.BIN", "MCHAIN.BIN"})
    dir_.write_file(std::string("home/") + name, read_fixture(std::string("mess_") + name));
  run(store::BoardKind::message, "[DOWN] [DOWN] D Y [ESC] Y X [ESC] N Y");
  EXPECT_TRUE(ever_shown({"KZM のメンテナンスが途中なのでセーブできません"}));
  EXPECT_TRUE(home_file("MBOARD.BIN") == read_fixture("mess_MBOARD.BIN"));
  EXPECT_EQ(home_file("MCHAIN.BIN"), read_fixture("mess_MCHAIN.BIN"));
  EXPECT_TRUE(
      store::board_files_blocked(platform::home_dos_directory(), store::JournalBoardKind::message));
  EXPECT_FALSE(
      store::board_files_blocked(platform::home_dos_directory(), store::JournalBoardKind::file));
}

// A chain file as 16-bit little-endian words.
std::string words(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) {
    bytes += static_cast<char>(v & 0xFF);
    bytes += static_cast<char>((v >> 8) & 0xFF);
  }
  return bytes;
}

// top - tree 1 (board 2), board 3
void three_places(store::MessageBoardTree& boards) {
  link(boards, 0, 1, true);
  link(boards, 1, 2);
  link(boards, 0, 3);
}

// Damaged trees and failed saves: what is shown, and what the files hold after
// the keys. Nothing is lost that the files held, and no save goes on past its
// first failure; a refused or failed save stays in the editor.
TEST_F(TreeEditor, DamagedTreesAndFailedSavesLoseNothing) {
  const std::string whole_chain = words({0, 1, 3, 0, 1, 2, 0});
  struct Case {
    const char* what;
    std::string chain;  // MCHAIN.BIN as the editor finds it
    std::function<void()> damage;
    const char* keys;
    std::vector<const char*> shown, not_shown;
    std::string chain_after;  // "": unchanged
    bool records_unchanged;
    bool first_write_fails = false;
  };
  const std::vector<Case> cases = {
      {"a number out of range: not replaced without a yes",
       words({0, 1, 3, 0, 700, 2, 0}),
       nullptr,
       "X [ESC] Y N [ESC] N Y",
       {"MCHAIN.BIN が壊れているので、読めた所までを表示します",
        "壊れていた MCHAIN.BIN を置き換えていいですか", "ｴﾗｰ2"},
       {},
       "",
       true},
      {"ending inside a group: replaced after a yes",
       words({0, 1, 3, 0, 1}),
       nullptr,
       "X [ESC] Y Y",
       {"MCHAIN.BIN が壊れているので、読めた所までを表示します", "ｴﾗｰ3"},
       {},
       words({0, 1, 3, 0, 1, 0}),
       false},
      {"empty beside boards in use",
       "",
       nullptr,
       "X [ESC] N Y",
       {"MCHAIN.BIN が壊れているので、読めた所までを表示します"},
       {},
       "",
       true},
      {"a board under two trees: shown once, deleted once",
       words({0, 1, 2, 3, 0, 1, 2, 0}),
       nullptr,
       "X [DOWN] [DOWN] D Y [ESC] Y Y",
       {"2 番が MCHAIN.BIN に二度以上あるので、最初の所にだけ置きます"},
       {},
       words({0, 1, 3, 0, 1, 0}),
       false},
      {"a loop: cut where it comes back",
       words({0, 1, 3, 0, 1, 2, 0, 2, 1, 0}),
       [this] {
         write_messages([](store::MessageBoardTree& boards) {
           link(boards, 0, 1, true);
           link(boards, 1, 2, true);
           link(boards, 0, 3);
         });
       },
       "X [ESC] Y Y",
       {"1 番が MCHAIN.BIN に二度以上あるので、最初の所にだけ置きます"},
       {},
       words({0, 1, 3, 0, 1, 2, 0, 2, 0}),
       false},
      {"two labels alike: the save is refused",
       whole_chain,
       [this] {
         write_messages([](store::MessageBoardTree& boards) {
           three_places(boards);
           boards[2].label.assign("NEWS");
           boards[3].label.assign("news");
         });
       },
       "[ESC] Y X [ESC] N Y",
       {"2 番と 3 番のラベル news が同じなのでセーブできません", "どちらかのラベルを変えて下さい"},
       {},
       "",
       true},
      {"a free record in use with a label of the tree: saved",
       whole_chain,
       [this] {
         write_messages([](store::MessageBoardTree& boards) {
           three_places(boards);
           boards[2].label.assign("NEWS");
           boards[4].in_use = 1;
           boards[4].label.assign("news");
         });
       },
       "[ESC] Y",
       {},
       {"同じなのでセーブできません"},
       "",
       false},
      {"labels that differ in a double-byte character's second byte: saved",
       whole_chain,
       [this] {
         write_messages([](store::MessageBoardTree& boards) {
           three_places(boards);
           boards[2].label.assign("ア01");  // 0x83 0x41
           boards[3].label.assign("ヂ01");  // 0x83 0x61
         });
       },
       "[ESC] Y",
       {},
       {"同じなのでセーブできません"},
       "",
       false},
      {"the record file unwritable: no chain file written, the edit kept",
       whole_chain,
       nullptr,
       "[DOWN] [DOWN] D Y [ESC] Y X [ESC] N Y",
       {" 0 番以降のメッセージボードコンフィグが書けません ", " MBOARD.BIN が書けません "},
       {"MCHAIN.BIN が書けません"},
       "",
       true,
       true},
  };
  // The error marks over the screen, as the setup program shows them.
  messages_.set_print([this](std::string_view text) { toolkit_->print_over_screen(text); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_messages(three_places);
    if (c.damage) c.damage();
    dir_.write_file("home/MCHAIN.BIN", c.chain);
    const std::string records = home_file("MBOARD.BIN");
    {
      std::unique_ptr<platform::fault_injection::Countdown> full_disk;
      if (c.first_write_fails)
        full_disk = std::make_unique<platform::fault_injection::Countdown>(
            platform::fault_injection::Operation::write, 1);
      run(store::BoardKind::message, c.keys);
    }
    for (const char* text : c.shown) EXPECT_TRUE(ever_shown({text})) << text;
    for (const char* text : c.not_shown) EXPECT_FALSE(ever_shown({text})) << text;
    EXPECT_EQ(home_file("MCHAIN.BIN"), c.chain_after.empty() ? c.chain : c.chain_after);
    if (c.records_unchanged) {
      EXPECT_TRUE(home_file("MBOARD.BIN") == records);
    }
  }
  // The last case: the editor stayed, and showed the deleted board gone.
  EXPECT_EQ(item_row(shown_before(3), 2), view_line(" |----(MESS001)", 1, "メッセージボード001"));
  EXPECT_EQ(messages_[1].children, std::vector<std::int16_t>{});
}

// The record and chain files are one save: a chain file that is a link,
// that another process holds open, or that the disk has no room for leaves
// both files as they were, and the box says so; the editor stays.
TEST_F(TreeEditor, ARefusedOrFailedChainFileLeavesBothFilesAsTheyWere) {
  const std::string chain = words({0, 1, 3, 0, 1, 2, 0});
  struct Case {
    const char* what;
    const char* refusal;
    const char* keys;
  };
  // A link is not read either: the tree is shown as damaged, and its save
  // asks first whether to replace the chain file.
  for (const Case& c :
       {Case{"a link", "MCHAIN.BIN はシンボリックリンクなので書き換えません",
             "X [DOWN] [DOWN] D Y [ESC] Y Y X [ESC] N Y"},
        Case{"held open", "MCHAIN.BIN はプロセス ", "[DOWN] [DOWN] D Y [ESC] Y X [ESC] N Y"},
        Case{"a full disk", "MCHAIN.BIN が書けません", "[DOWN] [DOWN] D Y [ESC] Y X [ESC] N Y"}}) {
    SCOPED_TRACE(c.what);
    std::remove(dir_.path("home/MCHAIN.BIN").c_str());
    write_messages(three_places);
    std::remove(dir_.path("home/MCHAIN.BIN").c_str());
    dir_.write_file("outside.BIN", chain);
    if (c.what == std::string("a link")) {
      ASSERT_EQ(symlink(dir_.path("outside.BIN").c_str(), dir_.path("home/MCHAIN.BIN").c_str()), 0);
    } else {
      dir_.write_file("home/MCHAIN.BIN", chain);
    }
    const std::string records = home_file("MBOARD.BIN");
    std::unique_ptr<testing_support::FileHolder> holder;
    if (c.what == std::string("held open"))
      holder = std::make_unique<testing_support::FileHolder>(dir_.path("home/MCHAIN.BIN"));
    {
      // The chain file's write is the second: the record file's is the first.
      std::unique_ptr<platform::fault_injection::Countdown> full_disk;
      if (c.what == std::string("a full disk"))
        full_disk = std::make_unique<platform::fault_injection::Countdown>(
            platform::fault_injection::Operation::write, 2);
      run(store::BoardKind::message, c.keys);
    }
    holder.reset();
    EXPECT_TRUE(ever_shown({c.refusal}));
    EXPECT_TRUE(ever_shown({"MBOARD.BIN も MCHAIN.BIN も書き換えていません"}));
    EXPECT_TRUE(home_file("MBOARD.BIN") == records);
    EXPECT_TRUE(home_file("MCHAIN.BIN") == chain);
    EXPECT_TRUE(dir_.read_file("outside.BIN") == chain);
  }
}

}  // namespace

TEST_F(TreeEditor, HostileRecordsAndALoopingChainDoNoHarm) {
  write_messages([](store::MessageBoardTree& boards) {
    link(boards, 0, 4);
    link(boards, 0, 1, true);
    link(boards, 1, 2, true);
    ASSERT_EQ(boards.append_child(2, 1), 0);  // 1 under 2 under 1 ...
    boards[1].read_level = 99;
    boards[2].write_level = -3;
    boards[3].parent = 300;
    boards[4].default_jump = 1000;
  });
  // The box about 1 listed twice, the default jump menu of 4, the level menu
  // of 1, a refused delete, a push and a pop, K, then save and replace the
  // chain file.
  run(store::BoardKind::message,
      "X [DOWN] [RET] [F03] [UP] [UP] [UP] [RET] [RET] [ESC] "
      "[DOWN] [RET] [DOWN] [DOWN] [DOWN] [DOWN] [DOWN] [DOWN] [RET] [RET] [ESC] "
      "D X [DEL] [F03] [INS] [F03] K [RET] [RET] [ESC] Y Y");
  EXPECT_TRUE(ever_shown("デフォルトジャンプ : (1000)"_sjis));
  EXPECT_TRUE(ever_shown("読レベル           :          "_sjis));
  EXPECT_EQ(messages_[4].default_jump, 4);  // the last line of the menu: itself
  EXPECT_EQ(messages_[1].read_level, 7);
  EXPECT_EQ(messages_[5].parent, 2);
  EXPECT_TRUE(dir_.exists("home/MCHAIN.BIN"));
  for (int n = 0; n < 256; ++n) EXPECT_NE(messages_[n].parent, -2) << n;
}
