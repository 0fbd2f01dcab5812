// Children lists with every refusal, and the chain file: its groups, the parent
// rule of each kind and every error mark.
#include <gtest/gtest.h>

#include <vector>

#include "store/board_file.h"
#include "store/board_message.h"
#include "support/temp_tree.h"

namespace {

using store::FileBoardTree;
using store::MessageBoardTree;
using testing_support::ScopedCurrentDirectory;
using testing_support::TempTree;
using Children = std::vector<std::int16_t>;

// Writes each value low byte first, the way the chain file holds its words: 256 gives 00 01, and
// -1 gives FF FF.
std::string words(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) {
    bytes += static_cast<char>(v & 0xFF);
    bytes += static_cast<char>((v >> 8) & 0xFF);
  }
  return bytes;
}

TEST(BoardChildren, AppendAndInsertRefusals) {
  MessageBoardTree boards;
  boards[1].is_tree = 1;
  boards[2].is_tree = 0;
  ASSERT_EQ(boards.append_child(1, 5), 0);
  struct Case {
    int t, c;
    const char* why;
  } refused[] = {{-1, 5, "tree below 0"},     {256, 5, "tree above 255"}, {1, -1, "child below 0"},
                 {1, 256, "child above 255"}, {2, 5, "not a tree"},       {1, 1, "itself"},
                 {1, 5, "already listed"}};
  for (const Case& c : refused) {
    EXPECT_EQ(boards.append_child(c.t, c.c), -1) << c.why;
    EXPECT_EQ(boards.insert_child(c.t, c.c, 0), -1) << c.why;
  }
  EXPECT_EQ(boards[1].children, Children{5});
  EXPECT_TRUE(boards[2].children.empty());
}

TEST(BoardChildren, InsertPositionRemoveClear) {
  FileBoardTree boards;
  boards[0].is_tree = 1;
  ASSERT_EQ(boards.append_child(0, 3), 0);
  ASSERT_EQ(boards.append_child(0, 4), 0);
  ASSERT_EQ(boards.insert_child(0, 9, 0), 0);   // first
  ASSERT_EQ(boards.insert_child(0, 8, 2), 0);   // after the first two
  ASSERT_EQ(boards.insert_child(0, 7, 99), 0);  // beyond the list: last
  ASSERT_EQ(boards.insert_child(0, 6, -3), 0);  // before the list: first
  // Grows as 3 4, then 9 3 4, 9 3 8 4, 9 3 8 4 7 and 6 9 3 8 4 7: the position is the number of
  // children that come before, held to the ends of the list.
  EXPECT_EQ(boards[0].children, (Children{6, 9, 3, 8, 4, 7}));
  // Positions count from 1 here, unlike in insert_child(), and -1 means not found or no such tree.
  EXPECT_EQ(boards.child_position(0, 6), 1);
  EXPECT_EQ(boards.child_position(0, 7), 6);
  EXPECT_EQ(boards.child_position(0, 5), -1);
  EXPECT_EQ(boards.child_position(300, 5), -1);
  EXPECT_EQ(boards.remove_child(0, 8), 0);
  EXPECT_EQ(boards.remove_child(0, 8), -1);
  EXPECT_EQ(boards.remove_child(-4, 8), -1);
  EXPECT_EQ(boards[0].children, (Children{6, 9, 3, 4, 7}));
  boards.clear_children(0);
  EXPECT_TRUE(boards[0].children.empty());
}

// Both trees find their files under relative names, so the current directory is the temporary
// tree. in_tree is declared after tree: members are destroyed in reverse, so the directory is left
// before the tree goes.
class ChainFile : public ::testing::Test {
 protected:
  ChainFile() {
    messages.set_print([this](std::string_view text) { printed += text; });
    files.set_print([this](std::string_view text) { printed += text; });
  }
  TempTree tree;
  ScopedCurrentDirectory in_tree{tree.root()};
  MessageBoardTree messages;
  FileBoardTree files;
  std::string printed;
};

TEST_F(ChainFile, WritesOneGroupPerPlacedTree) {
  messages.force_top_values();
  for (int n : {3, 9}) {
    messages[n].is_tree = 1;
    messages[n].parent = 0;
  }
  messages[7].is_tree = 1;  // a free tree: no group
  messages[4].parent = 3;   // a placed board: no group
  messages[0].children = {9, 3};
  messages[3].children = {4, 255};
  messages[7].children = {5};
  ASSERT_EQ(messages.write_chain_file(), 0);
  // A group is the tree's number, its children and a closing 0. Groups follow the board numbers,
  // not the top's list, so 3 comes before 9; 9 has no children and still gets its 9 0.
  EXPECT_EQ(tree.read_file("MCHAIN.BIN"), words({0, 9, 3, 0, 3, 4, 255, 0, 9, 0}));
}

TEST_F(ChainFile, ReadingSetsParentsOnlyOnTheMessageSide) {
  std::string chain = words({0, 9, 3, 0, 3, 4, 255, 0, 9, 0});
  tree.write_file("MCHAIN.BIN", chain);
  tree.write_file("FCHAIN.BIN", chain);
  for (store::BoardTree* boards :
       {static_cast<store::BoardTree*>(&messages), static_cast<store::BoardTree*>(&files)}) {
    // Has to be set first: a message group under a board that is no tree stops the reading with
    // mark 5.
    for (int n : {0, 3, 9}) boards->record(n).is_tree = 1;
    ASSERT_EQ(boards->read_chain_file(), 0);
    EXPECT_EQ(boards->record(0).children, (Children{9, 3}));
    EXPECT_EQ(boards->record(3).children, (Children{4, 255}));
    EXPECT_TRUE(boards->record(9).children.empty());
  }
  // Group 3 lists 255, so the message board gets parent 3, while the file board keeps -1 though
  // its lists were filled the same way.
  EXPECT_EQ(messages[255].parent, 3);
  EXPECT_EQ(messages[9].parent, 0);
  EXPECT_EQ(files[255].parent, -1);
  EXPECT_EQ(printed, "");
}

TEST_F(ChainFile, EveryErrorStopsWithItsMarkAndKeepsWhatWasRead) {
  struct Case {
    std::string chain;
    std::string printed;
    Children top_children;
  } cases[] = {
      {words({0, 4, 0, 256, 1, 0}), "ｴﾗｰ2", {4}},
      {words({0, 4, 0, -1}), "ｴﾗｰ2", {4}},
      {words({0, 4, 5}), "ｴﾗｰ3", {4, 5}},
      {words({0, 4}) + "\x05", "ｴﾗｰ3", {4}},
      {words({0, 4, 300, 0}), "ｴﾗｰ4", {4}},
      {words({0, 4, 6, 4, 0}), "0 4\nｴﾗｰ5", {4, 6}},  // a child named twice
      {words({0, 0}), "", {}},                        // 0 ends the group
      {words({0, 4, 0, 2, 2, 0}), "2 2\nｴﾗｰ5", {4}},  // a place under itself
      {words({0, 4, 0, 5, 1, 0}), "5 1\nｴﾗｰ5", {4}},  // under a board
  };
  for (const Case& c : cases) {
    // A new object for each case, so that lists and parents from one chain cannot reach the next.
    MessageBoardTree boards;
    std::string out;
    boards.set_print([&](std::string_view text) { out += text; });
    boards[0].is_tree = 1;
    // Boards 0 and 2 alone are trees here. So group 5 fails for not being one, and group 2 for
    // naming itself; mark 5 is preceded by the group and child at fault.
    boards[2].is_tree = 1;
    tree.write_file("MCHAIN.BIN", c.chain);
    EXPECT_EQ(boards.read_chain_file(), c.printed.empty() ? 0 : -2) << c.printed;
    EXPECT_EQ(out, c.printed);
    EXPECT_EQ(boards[0].children, c.top_children) << c.printed;
  }
}

TEST_F(ChainFile, ReadErrorAndMissingFile) {
  // A missing file is -1 without a mark, a failed read -2 with mark 1.
  EXPECT_EQ(messages.read_chain_file(), -1);
  EXPECT_EQ(printed, "");
  // Reading this one fails with an I/O error at offset 0.
  messages.set_file_names("MBOARD.BIN", "/proc/self/mem", true);
  EXPECT_EQ(messages.read_chain_file(), -2);
  EXPECT_EQ(printed, "ｴﾗｰ1");
}

TEST_F(ChainFile, WriteFailureIsReported) {
  tree.make_directory("MCHAIN.BIN");
  EXPECT_EQ(messages.write_chain_file(), -1);
  // /dev/full can be opened but refuses the data, so this failure comes from the writing;
  // force_top_values() gives board 0 a group to write.
  messages.set_file_names("MBOARD.BIN", "/dev/full", true);
  messages.force_top_values();
  EXPECT_EQ(messages.write_chain_file(), -1);
}

}  // namespace
