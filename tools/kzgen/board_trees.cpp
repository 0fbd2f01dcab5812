// MBOARD.BIN, MCHAIN.BIN, FBOARD.BIN and FCHAIN.BIN: the two trees in memory
// from their shapes, then saved by the store's whole-tree save (which also
// sets the top tree's fixed values) and chain file writer. Labels keep their
// defaults (MESSnnn, FILEnnn); names, levels and switches vary by board.
#include <algorithm>
#include <vector>

#include "store/format.h"
#include "tools/kzgen/home.h"
#include "tools/kzgen/texts.h"

namespace kzgen {

namespace {

// The name of the i-th of a kind: the pool's words, numbered once they repeat.
std::string numbered_name(texts::Pool pool, int i) {
  std::string name = pool[static_cast<std::size_t>(i) % pool.size()];
  if (static_cast<std::size_t>(i) >= pool.size())
    name += store::format("%d", i / static_cast<int>(pool.size()) + 1);
  return name;
}

void place_in_tree(store::BoardTree& tree, const TreeShape& shape) {
  store::BoardRecord& top = tree.record(0);
  top.label.assign("TOP");
  top.set_name_with_full_capacity(tree.kind().top_name);
  top.parent = 0;
  top.in_use = 1;
  top.is_tree = 1;
  for (std::size_t i = 0; i < shape.trees.size(); ++i) {
    store::BoardRecord& record = tree.record(shape.trees[i]);
    record.set_name_with_full_capacity(numbered_name(texts::tree_names, static_cast<int>(i)));
    record.is_tree = 1;
    record.in_use = 1;
    record.read_level = 1;
    record.write_level = 7;
    record.parent = static_cast<std::int16_t>(shape.parent[shape.trees[i]]);
  }
  for (int place : shape.boards) {
    store::BoardRecord& record = tree.record(place);
    record.in_use = 1;
    record.parent = static_cast<std::int16_t>(shape.parent[place]);
  }
  for (int t = 0; t < store::kBoardCount; ++t)
    for (int child : shape.children[t])
      if (tree.append_child(t, child) != 0) throw GenerationError("inconsistent tree shape");
}

// Levels and the switches for new users, alike for both kinds.
void vary_access(store::BoardRecord& record, Random& random) {
  record.read_level = static_cast<std::int16_t>(random.between(1, 3));
  record.write_level = static_cast<std::int16_t>(random.between(record.read_level, 5));
  record.default_entry = random.chance(1, 2);
  record.default_patrol = random.chance(2, 3);
}

void build_message_tree(Home& home) {
  store::MessageBoardTree& tree = home.message_boards;
  const TreeShape& shape = home.message_shape;
  Random random = Random::stream(home.settings.seed, part_message_tree, 1);
  place_in_tree(tree, shape);
  const int count = static_cast<int>(shape.boards.size());
  // Jumps lead only to placed boards: the definition file names a jump target
  // by its label, and a free board has no block there to define it.
  std::vector<int> placed;
  for (int place : shape.boards)
    if (shape.parent[place] != store::kNotPlaced) placed.push_back(place);
  auto any_placed = [&] { return placed[random.below(static_cast<std::uint32_t>(placed.size()))]; };
  int regular = 0;
  for (int i = 0; i < count; ++i) {
    store::MessageBoardRecord& board = tree[shape.boards[static_cast<std::size_t>(i)]];
    vary_access(board, random);
    if (message_board_role(i, count) == BoardRole::one_line) {
      board.set_name_with_full_capacity(texts::one_line_board_names[0]);
      board.one_line = 1;
      board.res_allowed = 0;
      board.read_level = 1;
      board.write_level = 2;
    } else {
      board.set_name_with_full_capacity(numbered_name(texts::message_board_names, regular++));
      board.res_allowed = random.chance(7, 8);
    }
    board.forced_patrol = random.chance(1, 8);
    if (placed.size() > 1 && random.chance(1, 5))
      board.default_jump = static_cast<std::int16_t>(any_placed());
    if (board.default_jump == board.number) board.default_jump = 0;
    if (placed.size() > 1 && random.chance(1, 4))
      for (int k = random.between(1, 3); k > 0; --k)
        board.set_jump_reply_denied(any_placed(), true);
    board.set_jump_reply_denied(board.number, false);  // a board never refuses itself
  }
}

void build_file_tree(Home& home) {
  store::FileBoardTree& tree = home.file_boards;
  const TreeShape& shape = home.file_shape;
  Random random = Random::stream(home.settings.seed, part_file_tree, 1);
  place_in_tree(tree, shape);
  for (std::size_t i = 0; i < shape.boards.size(); ++i) {
    store::FileBoardRecord& board = tree[shape.boards[i]];
    vary_access(board, random);
    board.set_name_with_full_capacity(numbered_name(texts::file_board_names, static_cast<int>(i)));
    // Never below the read level, which a read of the record would correct.
    board.download_level =
        static_cast<std::int16_t>(random.between(board.read_level, board.read_level + 2));
    board.upload_confirm = random.chance(1, 4);
  }
  // Every record as a read leaves it, the free ones with their read level 7
  // included, so that saving an unchanged tree changes no byte.
  for (int n = 1; n < store::kBoardCount; ++n)
    tree[n].download_level = std::max(tree[n].download_level, tree[n].read_level);
}

void save(store::BoardTree& tree) {
  tree.set_file_names(Home::home_path(tree.kind().record_file_name),
                      Home::home_path(tree.kind().chain_file_name), /*no_scan=*/true);
  if (const store::BoardTreeResult saved = tree.save(); !saved.ok) cannot_write(saved.failed_file);
}

}  // namespace

void write_board_trees(Home& home) {
  build_message_tree(home);
  build_file_tree(home);
  save(home.message_boards);
  save(home.file_boards);
}

}  // namespace kzgen
