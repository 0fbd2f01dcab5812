// The indented tree drawing shared by the tree editor and the board lists.
#include "store/board_tree_lines.h"

#include <gtest/gtest.h>

#include "store/board_message.h"

namespace {

// Builds one small tree for all tests: 0 holds 1 and 4, 1 holds 2 and 3, and 3 holds 5. Board 4 is
// the only one with one_line set, which the drawing learns through a callback.
class TreeLines : public ::testing::Test {
 protected:
  TreeLines() {
    boards.set_file_names("MBOARD.BIN", "MCHAIN.BIN", true);
    for (int n : {0, 1, 2, 3, 4, 5}) {
      boards[n].in_use = 1;
      boards[n].parent = 0;
    }
    boards[0].is_tree = 1;
    boards[1].is_tree = 1;
    boards[3].is_tree = 1;
    boards.append_child(0, 1);
    boards.append_child(0, 4);
    boards.append_child(1, 2);
    boards.append_child(1, 3);
    boards.append_child(3, 5);
    boards[4].one_line = 1;
  }
  // Puts the board number and a blank before each line. These are not part of the width, which
  // limits line.drawn alone.
  std::vector<std::string> drawn(std::size_t width = 42) {
    std::vector<std::string> texts;
    for (const auto& line :
         store::board_tree_lines(boards, width, [&](int n) { return boards[n].one_line != 0; }))
      texts.push_back(std::to_string(line.number) + " " + line.drawn);
    return texts;
  }
  store::MessageBoardTree boards;
};

// Lines come depth first, each level five columns further in. The byte A5 marks the last child;
// round brackets mean a tree, square ones a plain board, angle ones a one-line board.
TEST_F(TreeLines, DrawsPrefixesConnectorsAndBrackets) {
  EXPECT_EQ(drawn(), (std::vector<std::string>{
                         "1  |----(MESS001)",
                         "2  |    |----[MESS002]",
                         "3  |    \xA5----(MESS003)",
                         "5  |         \xA5----[MESS005]",
                         "4  \xA5----<MESS004>",
                     }));
}

// Board 4 hangs directly from the top, so its connector stays solid.
TEST_F(TreeLines, PlacesUnderATreeNotInUseAreDotted) {
  boards[1].in_use = 0;
  std::vector<std::string> lines = drawn();
  EXPECT_EQ(lines[0], "1  |\xA5\xA5\xA5\xA5(MESS001)");
  EXPECT_EQ(lines[3], "5  |         \xA5\xA5\xA5\xA5\xA5[MESS005]");
  EXPECT_EQ(lines[4], "4  \xA5----<MESS004>");
}

TEST_F(TreeLines, CutsAtTheWidthAndSurvivesLoops) {
  // Ten columns are a blank, the bar and eight blanks.
  EXPECT_EQ(drawn(10)[3], "5  |        ");
  boards[3].label.assign("\x83\x5C\x83\x5C\x83\x5C");
  // The bracket ends at column 12 and two double-byte characters reach 16. Column 17 could hold
  // only the first half of the third, so it is left out.
  EXPECT_EQ(drawn(17)[2], "3  |    \xA5----(\x83\x5C\x83\x5C");  // no half character
  boards[5].is_tree = 1;
  boards[5].children.push_back(1);  // 1 -> 3 -> 5 -> 1 ...
  // Board 5 now leads back to 1, so the walk ends only through a limit on the lines.
  EXPECT_LE(drawn().size(), 257u);
}

}  // namespace
