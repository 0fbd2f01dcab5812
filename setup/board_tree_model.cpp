#include "setup/board_tree_model.h"

#include <array>
#include <functional>

#include "platform/ascii.h"
#include "platform/sjis_bytes.h"
#include "store/format.h"
#include "store/sjis.h"

namespace setup {

namespace {

const BoardEditorTraits kMessageTraits = {store::BoardKind::message, 7, true, true, true};
const BoardEditorTraits kFileTraits = {store::BoardKind::file, 8, false, false, false};

// The whole contents of places t and u change places; the open streams stay
// with their places (a copied record carries a closed one).
template <class Tree>
void exchange_records(Tree& boards, int t, int u) {
  auto held = boards[t];
  boards[t] = boards[u];
  boards[u] = held;
  // The number was copied along with the rest, so each place gets its own back.
  boards[t].number = static_cast<std::int16_t>(t);
  boards[u].number = static_cast<std::int16_t>(u);
}

// Values other than t and u pass unchanged, among them the negative parents of records that are
// free or on the tree stack.
std::int16_t swapped(std::int16_t value, int t, int u) {
  if (value == t) return static_cast<std::int16_t>(u);
  if (value == u) return static_cast<std::int16_t>(t);
  return value;
}

const char* brackets(bool tree, bool one_line) {
  return tree ? "()" : one_line ? "<>" : "[]";
}

}  // namespace

const BoardEditorTraits& board_editor_traits(store::BoardKind kind) {
  return kind == store::BoardKind::message ? kMessageTraits : kFileTraits;
}

// Exactly one of messages and files is set, and it points to the same object as tree; the null one
// tells the kinds apart.
BoardTreeModel::BoardTreeModel(store::BoardTree& tree, store::MessageBoardTree* messages,
                               store::FileBoardTree* files, store::BoardKind kind)
    : tree_(tree), messages_(messages), files_(files), traits_(board_editor_traits(kind)) {}

BoardTreeModel::BoardTreeModel(store::MessageBoardTree& boards)
    : BoardTreeModel(boards, &boards, nullptr, store::BoardKind::message) {}

BoardTreeModel::BoardTreeModel(store::FileBoardTree& boards)
    : BoardTreeModel(boards, nullptr, &boards, store::BoardKind::file) {}

bool BoardTreeModel::one_line(int n) const {
  return messages_ != nullptr && store::is_board_number(n) && (*messages_)[n].one_line != 0;
}

// Goes by the parent fields, not the children lists, so a child held on the tree stack no longer
// counts. A record naming itself as parent is passed over.
bool BoardTreeModel::has_children(int r) const {
  for (int n = 0; n < store::kBoardCount; ++n)
    if (n != r && tree_.record(n).parent == r) return true;
  return false;
}

// The number has to come first: the menus get the chosen board back by reading it from the line.
std::string BoardTreeModel::choice_line(int n) const {
  const store::BoardRecord& r = record(n);
  const char* marks = brackets(r.is_tree != 0, one_line(n));
  return store::format("%3d %c%-8s%c %-32s", n, marks[0], store::drawable(r.label.view()).c_str(),
                       marks[1], store::drawable(r.name.view()).c_str());
}

std::string BoardTreeModel::attribute_title(int n) const {
  const store::BoardRecord& r = record(n);
  const char* marks = traits_.title_marks_trees ? brackets(r.is_tree != 0, one_line(n)) : "[]";
  return store::format("%3d %c%s%c %s", n, marks[0], store::drawable(r.label.view()).c_str(),
                       marks[1], store::drawable(r.name.view()).c_str());
}

std::vector<store::BoardTreeLine> BoardTreeModel::view_lines() const {
  return store::board_tree_lines(tree_, kTreeLineWidth, [this](int n) { return one_line(n); });
}

std::vector<int> BoardTreeModel::walk_boards() const {
  std::vector<int> boards;
  for (const store::BoardTreeLine& line : view_lines())
    if (!record(line.number).is_tree && !one_line(line.number)) boards.push_back(line.number);
  return boards;
}

int BoardTreeModel::drop_repeated_places() {
  std::array<int, store::kBoardCount> first_parent;
  first_parent.fill(-1);
  // The top counts as placed from the start, so a list entry of 0 is taken out like any other
  // repeat.
  first_parent[0] = 0;
  int repeated = 0;
  std::vector<int> moved;
  // Cleans the list of t. With visit, an entry not met before is placed under t and visited;
  // without it, such an entry is left alone. Numbers outside 0-255 are erased first, before they
  // can index first_parent, and are not reported.
  const auto drop_from = [&](int t, const std::function<void(int)>& visit) {
    std::vector<std::int16_t>& list = record(t).children;
    for (auto it = list.begin(); it != list.end();) {
      const int c = *it;
      if (!store::is_board_number(c)) {
        it = list.erase(it);
        continue;
      }
      if (first_parent[c] == -1 && visit) {
        // Set before the visit, so that a list further down naming c again finds it placed. The
        // visit edits only lists of places not entered yet, never that of t, so the iterator stays
        // valid.
        first_parent[c] = t;
        visit(c);
        ++it;
        continue;
      }
      if (first_parent[c] != -1) {
        if (repeated == 0) repeated = c;
        moved.push_back(c);
        it = list.erase(it);
        continue;
      }
      ++it;
    }
  };
  // Depth first from the top, as the view walks it; every place is entered
  // once, so the walk ends whatever the lists hold.
  std::function<void(int)> walk = [&](int t) {
    drop_from(t, [&](int c) {
      if (record(c).is_tree) walk(c);
    });
  };
  walk(0);
  // Trees the walk did not reach place nothing; they only lose entries that already have a place
  // under the top.
  for (int t = 1; t < store::kBoardCount; ++t)
    if (first_parent[t] == -1 && !record(t).children.empty()) drop_from(t, nullptr);
  // If the top lists 5 and 9, and tree 5 lists 9 too, the walk meets 9 under 5 first: the top
  // loses its entry and the parent of 9 becomes 5.
  for (int c : moved) record(c).parent = static_cast<std::int16_t>(first_parent[c]);
  return repeated;
}

// Searches down from e through the children lists; seen ends the search even if the lists form a
// loop. A parent of -1 or -2 gives false.
bool BoardTreeModel::within(int n, int e) const {
  if (!store::is_board_number(n) || !store::is_board_number(e)) return false;
  std::array<bool, store::kBoardCount> seen{};
  std::vector<int> pending{e};
  while (!pending.empty()) {
    const int t = pending.back();
    pending.pop_back();
    if (t == n) return true;
    if (seen[t]) continue;
    seen[t] = true;
    for (int c : record(t).children)
      if (store::is_board_number(c)) pending.push_back(c);
  }
  return false;
}

std::pair<int, int> BoardTreeModel::same_label() const {
  // Free records never count: deleting a board keeps its record in use, and
  // renumbering can then place another board under its old number.
  std::array<bool, store::kBoardCount> in_tree{};
  for (int n = 0; n < store::kBoardCount; ++n) in_tree[n] = record(n).in_use && within(n, 0);
  for (int a = 0; a < store::kBoardCount; ++a) {
    if (!in_tree[a]) continue;
    for (int b = a + 1; b < store::kBoardCount; ++b)
      if (in_tree[b] && platform::equals_ignoring_single_byte_case(record(a).label.view(),
                                                                   record(b).label.view()))
        return {a, b};
  }
  return {0, 0};
}

std::string BoardTreeModel::default_label(int n) const {
  return store::format(tree_.kind().default_label, n);
}

std::string BoardTreeModel::default_name(int n) const {
  return store::format(tree_.kind().default_name, n);
}

void BoardTreeModel::exchange(int t, int u) {
  // Place 0 passes this test, but callers must keep it out: a default jump of 0 means none, and
  // swapping it would give such boards a target.
  if (!store::is_board_number(t) || !store::is_board_number(u)) return;
  if (messages_ != nullptr)
    exchange_records(*messages_, t, u);
  else
    exchange_records(*files_, t, u);

  // The record that came from t. Only its label is compared; when that is still the default, the
  // name is replaced along with it.
  store::BoardRecord& moved = record(u);
  if (moved.label.view() == default_label(t)) {
    moved.set_name_with_full_capacity(default_name(u));
    moved.label.assign(default_label(u));
  }

  // Runs after the contents have changed places. With 9 a child of 5, exchange(9, 5) first leaves
  // record 5 naming 5 as its parent; the swap here makes that 9, and the entry 9 in the list of
  // record 9 becomes 5.
  for (int n = 0; n < store::kBoardCount; ++n) {
    store::BoardRecord& r = record(n);
    r.parent = swapped(r.parent, t, u);
    for (std::int16_t& child : r.children) child = swapped(child, t, u);
    if (messages_ == nullptr) continue;
    // Default jumps and jump reply bits name boards by number too. They are
    // exchanged as well, although only parents and children lists have to be:
    // they follow the boards, so that no board jumps to, or refuses replies
    // from, whatever took the number its target left.
    store::MessageBoardRecord& m = (*messages_)[n];
    m.default_jump = swapped(m.default_jump, t, u);
    const bool denied_t = m.jump_reply_denied(t);
    m.set_jump_reply_denied(t, m.jump_reply_denied(u));
    m.set_jump_reply_denied(u, denied_t);
  }
}

}  // namespace setup
