// The children lists of a board tree: the ordered child places of every tree.
// A list never holds a place twice, never the tree itself, and only 0-255.
#include <algorithm>

#include "store/board_tree.h"

namespace store {

namespace {

// Tells whether c may join the list of t. Both numbers are checked before record(t) is reached, so
// a bad number never serves as an index. Boards that are not trees are refused as well.
bool may_list(const BoardTree& tree, int t, int c) {
  if (!is_board_number(t) || !is_board_number(c) || c == t) return false;
  const BoardRecord& parent = tree.record(t);
  if (!parent.is_tree) return false;
  return std::find(parent.children.begin(), parent.children.end(), c) == parent.children.end();
}

}  // namespace

int BoardTree::append_child(int t, int c) {
  if (!may_list(*this, t, c)) return -1;
  // The narrowing loses nothing, as may_list has let only board numbers through.
  record(t).children.push_back(static_cast<std::int16_t>(c));
  return 0;
}

int BoardTree::insert_child(int t, int c, int k) {
  if (!may_list(*this, t, c)) return -1;
  auto& children = record(t).children;
  // k is an index from 0, forced into the list: with three children, -2 inserts at the front and 9
  // at the end.
  auto at = static_cast<std::size_t>(std::clamp<long>(k, 0, static_cast<long>(children.size())));
  children.insert(children.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::int16_t>(c));
  return 0;
}

// Positions count from 1, unlike the index of insert_child: in the list 7, 4, 9 child 4 is at 2.
// Passing that 2 to insert_child would insert behind it.
int BoardTree::child_position(int t, int c) const {
  if (!is_board_number(t)) return -1;
  const auto& children = record(t).children;
  auto found = std::find(children.begin(), children.end(), c);
  if (found == children.end()) return -1;
  return static_cast<int>(found - children.begin()) + 1;
}

int BoardTree::remove_child(int t, int c) {
  if (!is_board_number(t)) return -1;
  auto& children = record(t).children;
  auto found = std::find(children.begin(), children.end(), c);
  if (found == children.end()) return -1;
  // One removal is enough, since a place is listed once at most; later children move up by one.
  children.erase(found);
  return 0;
}

void BoardTree::clear_children(int t) {
  if (is_board_number(t)) record(t).children.clear();
}

}  // namespace store
