// The shape of one board tree: which places are trees and which are boards,
// where each one is listed and in which order. Place 0 is the top tree; the
// other trees take places 1 .. T and the boards the places after them. Tree 2
// lies under tree 1, so there is always a nested tree once there are two; the
// last tree of three or more stays without children; a board that is free
// (parent -1) is listed nowhere.
#pragma once

#include <array>
#include <vector>

#include "store/board_record.h"
#include "tools/kzgen/random.h"

namespace kzgen {

struct TreeShape {
  std::vector<int> trees;   // places of the trees below the top, in place order
  std::vector<int> boards;  // places of the boards; index i is board i of the home
  int empty_tree = 0;       // a tree listing nothing, 0 when there is none
  std::array<int, store::kBoardCount> parent;
  std::array<std::vector<int>, store::kBoardCount> children;  // menu order

  TreeShape() { parent.fill(store::kNotPlaced); }
};

// `free_board`: the last board is left out of the hierarchy.
TreeShape make_tree_shape(Random& random, int board_count, bool free_board);

}  // namespace kzgen
