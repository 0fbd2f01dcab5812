// The board tree editor: the tree view with its key loop, the tree stack on row
// R, placing, deleting and renumbering records, and the whole-tree load and
// save with their messages. Parents double as the placement state of a
// record: 0-255 linked under that tree, -1 free, -2 held on the tree stack.
#include "setup/board_tree_editor.h"

#include <string>

#include "platform/home.h"
#include "setup/board_attribute_screen.h"
#include "setup/board_choice.h"
#include "setup/leave_prompts.h"
#include "setup/setup_menu.h"
#include "store/format.h"
#include "store/maintenance_journal.h"
#include "store/refusal_texts.h"
#include "store/sjis.h"
#include "toolkit/double_byte.h"
#include "toolkit/message_window.h"
#include "toolkit/progress_window.h"

namespace setup {

namespace {

constexpr int kOnStack = -2;
// The record number's place in a line of the view (0-based byte).
constexpr std::size_t kNumberColumn = kTreeLineWidth;
constexpr int kStackColumn = 3;
constexpr int kStackStep = 11;

// The load and save messages end in a line end for the console; a box shows
// the text alone, since a line feed inside a box would scroll its line away.
std::string box_text(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// A message window of its lines, shown until a key is pressed.
void message_until_key(toolkit::Toolkit& toolkit, std::initializer_list<std::string_view> lines) {
  toolkit::MessageWindow window(toolkit);
  for (std::string_view line : lines) window.add_line(line);
  window.show_and_wait();
}

BoardTreeModel make_model(SetupContext& context, store::BoardKind kind) {
  if (kind == store::BoardKind::message) return BoardTreeModel(context.message_boards);
  return BoardTreeModel(context.file_boards);
}

}  // namespace

BoardTreeEditor::BoardTreeEditor(SetupContext& context, store::BoardKind kind)
    : MenuWindow(context.toolkit), context_(context), model_(make_model(context, kind)) {}

void BoardTreeEditor::prepare() {
  const int rows = toolkit().work_rows();
  reset();
  set_maximum_size(80, rows - 2);
  set_content_size(80, rows - 4);
  set_position(1, 2);
  stack_.clear();
}

int BoardTreeEditor::record_under_cursor() const {
  const std::string_view line = current_text();
  if (line.size() <= kNumberColumn) return -1;
  return board_number_at(line.substr(kNumberColumn));
}

void BoardTreeEditor::rebuild() {
  clear_items_keeping_position();
  const store::BoardRecord& top = model_.record(0);
  const std::string top_drawn =
      store::cut_to_width("(" + store::drawable(top.label.view()) + ")", kTreeLineWidth);
  add_item(
      store::format("%-42s%3d:%s", top_drawn.c_str(), 0, store::drawable(top.name.view()).c_str()));
  for (const store::BoardTreeLine& line : model_.view_lines()) {
    const store::BoardRecord& r = model_.record(line.number);
    const char* pattern = r.is_tree ? "%-42s%3d:%s" : "%-42s%3d:%-32s";
    add_item(store::format(pattern, line.drawn.c_str(), line.number,
                           store::drawable(r.name.view()).c_str()));
  }
  restore_position();
  redraw_highlight();
  // A view that shrinks or grows gives back the cells beneath it, the stack
  // row among them; the stack is drawn again over them.
  draw_stack_line();
}

// ---- Loading and saving ----

bool BoardTreeEditor::load() {
  toolkit::Toolkit& tk = toolkit();
  toolkit::ProgressWindow progress(tk);
  progress.set_total(store::kBoardCount);
  progress.set_position(12, 10);
  const store::BoardTreeResult result = model_.tree().load([&progress](int n) {
    if (n == 1) progress.redraw();
    if (n >= 1) progress.update(n);
  });
  progress.close();
  if (!result.message.empty()) toolkit::show_error(tk, box_text(result.message));
  if (!result.ok) {
    toolkit::show_error(tk, "おかしい");
    return false;
  }
  const char* chain = model_.tree().chain_file_name().c_str();
  chain_damaged_ = result.chain_damaged;
  if (chain_damaged_)
    toolkit::show_error(tk, store::format("%s が壊れているので、読めた所までを表示します", chain));
  // Shown once, at its first place: a second place would let one of them be
  // deleted while the other still lists it, or a tree hang below itself.
  if (const int repeated = model_.drop_repeated_places(); repeated != 0) {
    toolkit::show_error(tk, store::format("%d 番が %s に二度以上あるので、最初の所にだけ置きます",
                                          repeated, chain));
    chain_damaged_ = true;
  }
  return true;
}

// Nothing more is written after the first failure, and a failed save keeps the
// editor open with its edits, so the operator may try again or leave without
// saving.
bool BoardTreeEditor::save() {
  toolkit::Toolkit& tk = toolkit();
  store::BoardTree& tree = model_.tree();
  // Two places in use with one label would share one data directory.
  if (const auto [a, b] = model_.same_label(); a != b) {
    toolkit::MessageWindow box(tk);
    box.add_line(store::format("%d 番と %d 番のラベル %s が同じなのでセーブできません", a, b,
                               model_.record(b).label.str().c_str()));
    toolkit::error_box(box, "どちらかのラベルを変えて下さい");
    return false;
  }
  // A maintenance run on this tree that was cut off is settled in KZM first.
  if (store::board_tree_blocked(platform::home_dos_directory(), tree)) {
    toolkit::show_error(tk, store::kBoardFilesBlocked);
    return false;
  }
  // The record and chain files are one transaction: both or neither.
  const store::BoardTreeResult result = tree.save();
  if (result.ok) {
    chain_damaged_ = false;
    return true;
  }
  if (result.failed_file == tree.record_file_name()) {
    if (auto refusal = store::refusal_text(tree.record_file_name())) {
      toolkit::show_error(tk, *refusal);
    } else {
      // The record's number alone does not say which file a full disk or a
      // failed commit kept from being written.
      message_until_key(tk, {box_text(result.message),
                             store::format("%s が書けません", tree.record_file_name().c_str())});
    }
    return false;
  }
  // The chain file failed after the record file was ready: the box says
  // that the record file was not written either.
  toolkit::MessageWindow box(tk);
  box.add_line(store::refusal_text(tree.chain_file_name())
                   .value_or(store::format("%s が書けません", tree.chain_file_name().c_str())));
  toolkit::error_box(box, store::tree_unchanged_text(tree));
  return false;
}

bool BoardTreeEditor::leave() {
  if (!stack_.empty()) {
    toolkit::show_error(toolkit(), "ツリースタックが空でないので終了できません");
    return false;
  }
  switch (ask_leave(toolkit())) {
    case Leave::save:
      if (chain_damaged_ &&
          !ask_yes_no(toolkit(), store::format("壊れていた %s を置き換えていいですか",
                                               model_.tree().chain_file_name().c_str())))
        return false;
      return save();
    case Leave::discard:
      return true;
    case Leave::stay:
      return false;
  }
  return false;
}

// ---- Commands ----

void BoardTreeEditor::delete_record(int r) {
  toolkit::Toolkit& tk = toolkit();
  if (r == 0) {
    toolkit::show_notice(tk, "ツリートップは削除できません");
    return;
  }
  if (model_.has_children(r)) {
    toolkit::show_notice(tk, "子階層が空で無いので削除できません");
    return;
  }
  if (!ask_yes_no(tk, "削除しますか")) return;
  store::BoardRecord& record = model_.record(r);
  if (model_.traits().delete_clears_in_use) record.in_use = 0;
  model_.tree().remove_child(record.parent, r);
  record.parent = store::kNotPlaced;
}

bool BoardTreeEditor::place_at_cursor(int e) {
  const int r = record_under_cursor();
  if (!store::is_board_number(e) || !store::is_board_number(r)) return false;
  store::BoardTree& tree = model_.tree();
  const store::BoardRecord& at = model_.record(r);
  bool under = r == 0;
  if (r != 0 && at.is_tree) {
    // Just below the line under the cursor.
    const int chosen =
        choose(toolkit(), 12, cursor_row() + 3, {"ツリーの下に配置", "ツリーの次に配置"});
    if (chosen == -1) return false;
    under = chosen == 1;
  }
  const int parent = under ? r : at.parent;
  if (model_.within(parent, e)) {
    toolkit::show_notice(toolkit(), "ツリーは自分の子階層には配置できません");
    return false;
  }
  int inserted = -1;
  if (under) {
    inserted = tree.insert_child(r, e, 0);
  } else {
    const int position = tree.child_position(parent, r);
    if (position > 0) inserted = tree.insert_child(parent, e, position);
  }
  if (inserted != 0) return false;
  model_.record(e).parent = static_cast<std::int16_t>(parent);
  return true;
}

void BoardTreeEditor::place_free_board() {
  std::vector<int> free;
  for (int n = 1; n < store::kBoardCount; ++n)
    if (model_.record(n).parent == store::kNotPlaced) free.push_back(n);
  // No free record: nothing to choose, as if cancelled.
  if (free.empty()) return;
  const int e = choose_board(toolkit(), model_, "ボード番号選択", free);
  if (e == -1) return;
  // In use from the moment it is chosen, whether or not it is placed.
  model_.record(e).in_use = 1;
  place_at_cursor(e);
}

void BoardTreeEditor::push(int r) {
  if (static_cast<int>(stack_.size()) >= model_.traits().stack_capacity) return;
  if (!store::is_board_number(r) || r == 0) return;
  store::BoardRecord& record = model_.record(r);
  if (model_.tree().remove_child(record.parent, r) != 0) return;
  record.parent = kOnStack;
  stack_.push_back(r);
  draw_stack_entry(static_cast<int>(stack_.size()) - 1);
}

void BoardTreeEditor::pop() {
  if (stack_.empty()) return;
  if (!place_at_cursor(stack_.back())) return;
  stack_.pop_back();
  blank_stack_entry(static_cast<int>(stack_.size()));
}

int BoardTreeEditor::renumber(int u) {
  if (!store::is_board_number(u)) return u;
  if (u == 0) {
    toolkit::show_notice(toolkit(), "トップツリーは番号変更できません");
    return u;
  }
  std::vector<int> all;
  for (int n = 1; n < store::kBoardCount; ++n) all.push_back(n);
  const int t = choose_board(toolkit(), model_, "ボード番号変更", all);
  if (t == -1) return u;
  model_.exchange(t, u);
  // The stack holds numbers as well; they follow the exchange.
  for (int& entry : stack_) {
    if (entry == t)
      entry = u;
    else if (entry == u)
      entry = t;
  }
  return t;
}

// ---- The tree stack on row R ----

void BoardTreeEditor::draw_stack_entry(int position) {
  const int n = stack_[static_cast<std::size_t>(position)];
  const store::BoardRecord& r = model_.record(n);
  const char* pattern = r.is_tree ? "(%-8s)" : "[%-8s]";
  const int column = kStackColumn + kStackStep * position;
  platform::Screen& s = screen();
  const int row = toolkit().work_rows();
  s.select_region(1, row, platform::Screen::columns, row);
  s.set_attribute(toolkit::colour::white);
  s.place_cursor(column, 1);
  // The last entry a file board stack holds starts in column 80: what does not
  // fit the row is left out rather than written onto the shift-state line.
  const std::string text = store::format(pattern, store::drawable(r.label.view()).c_str());
  s.write(toolkit::fit_to_width(text, platform::Screen::columns - column + 1));
}

void BoardTreeEditor::blank_stack_entry(int position) {
  const int column = kStackColumn + kStackStep * position;
  platform::Screen& s = screen();
  const int row = toolkit().work_rows();
  s.select_region(1, row, platform::Screen::columns, row);
  s.set_attribute(toolkit::colour::white);
  s.place_cursor(column, 1);
  s.write(toolkit::fit_to_width("          ", platform::Screen::columns - column + 1));
}

void BoardTreeEditor::draw_stack_line() {
  for (int position = 0; position < model_.traits().stack_capacity; ++position) {
    if (position < static_cast<int>(stack_.size()))
      draw_stack_entry(position);
    else
      blank_stack_entry(position);
  }
}

// ---- The key loop ----

void BoardTreeEditor::run() {
  if (!load()) return;
  toolkit::Toolkit& tk = toolkit();
  const toolkit::NamedKeySets& keys = tk.keys();
  const TreeEditorKeys& own = context_.tree_keys;
  rebuild();
  for (;;) {
    tk.read_key();
    const int r = record_under_cursor();
    if (keys.select.matches()) {
      if (store::is_board_number(r)) open_attribute_screen(*this, r);
    } else if (own.d.matches()) {
      if (store::is_board_number(r)) delete_record(r);
    } else if (own.k.matches()) {
      place_free_board();
    } else if (own.del.matches()) {
      push(r);
    } else if (own.ins.matches()) {
      pop();
    } else if (keys.cancel.matches()) {
      if (leave()) break;
      continue;
    } else {
      navigate();
      continue;
    }
    rebuild();
  }
  close();
}

void run_board_tree_editor(SetupContext& context, store::BoardKind kind) {
  BoardTreeEditor editor(context, kind);
  editor.prepare();
  editor.run();
}

}  // namespace setup
