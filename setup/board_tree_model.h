// The board tree the tree editor and the attribute screens work on: one of
// the two trees in memory (message boards or file boards) with what tells the
// two editors apart, kept as data so that one editor serves both kinds.
//
//   setup::BoardTreeModel model(context.message_boards);
//   if (!model.has_children(5)) ...                  // no record names 5 as parent
//   std::string line = model.choice_line(9);         // "  9 [MESS009 ] メッセージボード009 ..."
//   model.exchange(9, 5);                            // renumber: swap places 5 and 9
//
// The model never indexes a record outside 0-255, whatever the files held.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "store/board_file.h"
#include "store/board_kind.h"
#include "store/board_message.h"
#include "store/board_tree_lines.h"

namespace setup {

// The differences between the message board editor and the file board editor.
struct BoardEditorTraits {
  store::BoardKind kind;
  int stack_capacity;         // entries of the tree stack
  bool delete_clears_in_use;  // a deleted board is also marked not in use
  bool one_line_boards;       // the kind knows one-line boards ("<%s>")
  bool title_marks_trees;     // the attribute title puts a tree's label in "()"
};

const BoardEditorTraits& board_editor_traits(store::BoardKind kind);

// Drawn lines of the tree view cut here; the record's number follows at column 43.
inline constexpr std::size_t kTreeLineWidth = 42;

class BoardTreeModel {
 public:
  explicit BoardTreeModel(store::MessageBoardTree& boards);
  explicit BoardTreeModel(store::FileBoardTree& boards);

  const BoardEditorTraits& traits() const { return traits_; }
  store::BoardKind kind() const { return traits_.kind; }
  store::BoardTree& tree() { return tree_; }
  const store::BoardTree& tree() const { return tree_; }
  store::BoardRecord& record(int n) { return tree_.record(n); }
  const store::BoardRecord& record(int n) const { return tree_.record(n); }
  // The kind's own records; only for a model of that kind.
  store::MessageBoardRecord& message(int n) { return (*messages_)[n]; }
  store::FileBoardRecord& file(int n) { return (*files_)[n]; }

  bool one_line(int n) const;
  // A record names r as its parent (the test before deleting a tree or
  // turning it into a board).
  bool has_children(int r) const;

  // "%3d (%-8s) %-32s" for a tree, "<" ">" for a one-line board, "[" "]" for
  // any other board: the lines of the choice menus.
  std::string choice_line(int n) const;
  // The title of the attribute screen: "%3d (%s) %s" and its kin.
  std::string attribute_title(int n) const;
  // The places under the top, in tree walk order (depth first, children in
  // list order), drawn for the tree view.
  std::vector<store::BoardTreeLine> view_lines() const;
  // The boards (not trees, not one-line boards) in tree walk order.
  std::vector<int> walk_boards() const;

  std::string default_label(int n) const;
  std::string default_name(int n) const;

  // A place that the chain file listed more than once, under two trees or
  // again below itself, stays only at its first place in the tree walk, and
  // that tree becomes its parent; it is also taken out of the lists of trees
  // outside the tree. Returns the first such place, or 0 when there was none.
  int drop_repeated_places();
  // Whether place n is tree e or lies below it.
  bool within(int n, int e) const;
  // Two boards in the tree (reachable from the top, in use) whose labels are
  // equal with the case of single-byte letters ignored (they would share a
  // data directory), the lower number first; {0, 0} when the labels are all
  // distinct.
  std::pair<int, int> same_label() const;

  // Renumbering places u and t: their whole contents change places, each then
  // carries its new number; a record that left t still holding the default
  // label of t takes the default name and label of its new place u; every
  // reference to t or u (parents, children lists, default jumps and jump
  // reply bits) is swapped.
  void exchange(int t, int u);

 private:
  BoardTreeModel(store::BoardTree& tree, store::MessageBoardTree* messages,
                 store::FileBoardTree* files, store::BoardKind kind);

  store::BoardTree& tree_;
  store::MessageBoardTree* messages_;
  store::FileBoardTree* files_;
  const BoardEditorTraits& traits_;
};

}  // namespace setup
