#include "tools/kzgen/tree_shape.h"

namespace kzgen {

TreeShape make_tree_shape(Random& random, int board_count, bool free_board) {
  TreeShape shape;
  shape.parent[0] = 0;
  const int tree_count = board_count == 0 ? 0 : 1 + board_count / 6;
  if (tree_count >= 3) shape.empty_tree = tree_count;

  // Trees that hold something: the top and every tree but the empty one.
  std::vector<int> holders = {0};
  for (int t = 1; t <= tree_count; ++t) {
    shape.trees.push_back(t);
    int parent = 0;
    if (t == 2)
      parent = 1;
    else if (t > 2 && t != shape.empty_tree)
      parent = holders[random.below(static_cast<std::uint32_t>(holders.size()))];
    shape.parent[t] = parent;
    shape.children[parent].push_back(t);
    if (t != shape.empty_tree) holders.push_back(t);
  }

  // The first board sits in the deepest tree, the others anywhere.
  const int deepest = tree_count >= 2 ? 2 : tree_count;
  for (int i = 0; i < board_count; ++i) {
    int place = tree_count + 1 + i;
    shape.boards.push_back(place);
    if (free_board && i == board_count - 1) continue;
    int parent =
        i == 0 ? deepest : holders[random.below(static_cast<std::uint32_t>(holders.size()))];
    shape.parent[place] = parent;
    shape.children[parent].push_back(place);
  }
  for (auto& list : shape.children) random.shuffle(std::span<int>(list));
  return shape;
}

}  // namespace kzgen
