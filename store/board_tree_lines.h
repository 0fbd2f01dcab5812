// The indented drawing of a board tree that the setup program's tree editor
// and the maintenance program's board lists show: the tree walked depth first,
// children in list order, each place drawn as prefix, connector and label.
//
//   " |----(TREE)"        a tree, in use with every tree above it
//   " |    |----[BOARD]"  a board inside it
//   " |    ･････<ONE>"    the last child, a one-line board, under a tree not in use
//
// The prefix starts as " |"; a last child's prefix ends in 0xA5 instead of "|";
// a tree's children get its prefix (a blank for the "|" when it was the last
// child) followed by "    |". The connector is "----" when the place and every
// tree above it up to the top are in use, "････" otherwise. Labels are in
// parentheses for a tree, brackets for a board and angle brackets for a
// one-line message board. The top tree itself is not among the lines.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "store/board_tree.h"

namespace store {

struct BoardTreeLine {
  int number;
  std::string drawn;  // cut to the width without halving a double-byte character
};

// The lines of every place under the top, drawn texts cut at `width` bytes.
// `one_line` tells a one-line board (message boards); a children list that
// loops is cut after as many places as a tree has.
std::vector<BoardTreeLine> board_tree_lines(const BoardTree& tree, std::size_t width,
                                            const std::function<bool(int)>& one_line = {});

// `text` cut at `width` bytes; a double-byte character across the cut is left out.
std::string cut_to_width(std::string_view text, std::size_t width);

}  // namespace store
