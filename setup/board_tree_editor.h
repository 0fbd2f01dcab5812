// The board tree editor of the setup program, on the message boards or on the
// file boards: loads the tree, lets the operator restructure, renumber and edit
// it, and saves the record and chain files when asked to.
//
// The tree view is a menu window at column 1, row 2 over the whole width; each
// line stands for one record, whose number is printed at columns 43-45 and read
// back from there. Row R holds the tree stack, row R + 1 the shift-state line.
//
//   setup::BoardTreeEditor editor(context, store::BoardKind::message);
//   editor.prepare();
//   editor.run();                 // until the operator leaves
#pragma once

#include <vector>

#include "setup/board_tree_model.h"
#include "setup/setup_context.h"
#include "store/board_kind.h"
#include "toolkit/menu_window.h"

namespace setup {

// The keys of the view: select opens the attribute screen, "D" deletes, "K"
// places a free board, [DEL] pushes onto the tree stack, [INS] pops from it,
// cancel leaves; every other key navigates.
class BoardTreeEditor : public toolkit::MenuWindow {
 public:
  BoardTreeEditor(SetupContext& context, store::BoardKind kind);

  // Resets the window to its place and size and empties the tree stack.
  void prepare();
  // Loads the tree and runs the key loop until the operator leaves; returns at
  // once when the record file cannot be read.
  void run();

  // Asks for the new number of record u ("ボード番号変更") and exchanges the two
  // places; the record's number afterwards (u when nothing was chosen).
  int renumber(int u);
  // Links record e into the tree at the record under the cursor: first under
  // the top, right after a board, under or after another tree as the operator
  // answers. False when cancelled or refused; nothing changes then.
  bool place_at_cursor(int e);

  BoardTreeModel& model() { return model_; }
  SetupContext& context() { return context_; }
  const std::vector<int>& stack() const { return stack_; }
  // The record of the line under the cursor, or -1.
  int record_under_cursor() const;

  // The view drawn anew from the records, the cursor on the same line.
  void rebuild();

 private:
  bool load();
  void delete_record(int r);
  void place_free_board();
  void push(int r);
  void pop();
  bool leave();
  bool save();
  void draw_stack_entry(int position);
  void blank_stack_entry(int position);
  void draw_stack_line();

  SetupContext& context_;
  BoardTreeModel model_;
  std::vector<int> stack_;
  // The chain file held more than the tree shows (it could not be read whole,
  // or listed a place twice): saving replaces it only when the operator agrees.
  bool chain_damaged_ = false;
};

// Runs a fresh editor on one tree until the operator leaves it.
void run_board_tree_editor(SetupContext& context, store::BoardKind kind);

}  // namespace setup
