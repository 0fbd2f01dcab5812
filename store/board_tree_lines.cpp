/*
 * Draws the board tree as text lines, one per listed child, in a depth-first walk from place 0,
 * which gets no line itself. Each level hands down a longer prefix and whether the trees above are
 * in use. Lines are cut to the width without splitting a two-byte character.
 */
#include "store/board_tree_lines.h"

#include "store/format.h"
#include "store/sjis.h"

namespace store {

namespace {

constexpr char kLastChildMark = '\xA5';

struct Walk {
  const BoardTree& tree;
  std::size_t width;
  const std::function<bool(int)>& one_line;
  std::vector<BoardTreeLine> lines;
  int steps = 0;

  void list_children(int t, const std::string& prefix, bool all_in_use, int depth) {
    const std::vector<std::int16_t>& children = tree.record(t).children;
    for (std::size_t i = 0; i < children.size(); ++i) {
      int c = children[i];
      // steps counts over the whole walk, so children lists that form a loop stop after 256 lines
      // instead of recursing without end. A bad number ends only the list it stands in.
      if (!is_board_number(c) || ++steps > kBoardCount || depth > kBoardCount) return;
      const BoardRecord& child = tree.record(c);
      bool last = i + 1 == children.size();
      std::string line_prefix = prefix;
      if (last) line_prefix.back() = kLastChildMark;
      // A board in use below a tree that is not in use still gets the dotted connector.
      bool in_use = all_in_use && child.in_use != 0;
      const char* connector = in_use ? "----" : "\xA5\xA5\xA5\xA5";
      const char* brackets = child.is_tree ? "()" : (one_line && one_line(c)) ? "<>" : "[]";
      std::string drawn = format("%s%s%c%s%c", line_prefix.c_str(), connector, brackets[0],
                                 drawable(child.label.view()).c_str(), brackets[1]);
      lines.push_back({c, cut_to_width(drawn, width)});
      if (child.is_tree) {
        std::string next_prefix = prefix;
        // Below a last child the bar turns blank, so nothing is drawn down past it; other trees
        // keep the bar for their later siblings.
        if (last) next_prefix.back() = ' ';
        list_children(c, next_prefix + "    |", in_use, depth + 1);
      }
    }
  }
};

}  // namespace

std::string cut_to_width(std::string_view text, std::size_t width) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t length = is_lead_byte(static_cast<unsigned char>(text[i])) ? 2 : 1;
    // With width 5, three two-byte characters are cut at 4 bytes. A lead byte at the end of the
    // text without its second byte is dropped too.
    if (i + length > width || i + length > text.size()) break;
    i += length;
  }
  return std::string(text.substr(0, i));
}

std::vector<BoardTreeLine> board_tree_lines(const BoardTree& tree, std::size_t width,
                                            const std::function<bool(int)>& one_line) {
  Walk walk{tree, width, one_line, {}};
  walk.list_children(0, " |", true, 0);
  return walk.lines;
}

}  // namespace store
