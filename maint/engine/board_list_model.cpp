#include "maint/engine/board_list_model.h"

#include "store/board_tree_lines.h"
#include "store/format.h"
#include "store/sjis.h"

namespace maint {

namespace {

constexpr std::size_t kDrawnWidth = 36;

BoardListLine top_line(const store::BoardRecord& top) {
  BoardListLine line;
  line.number = 0;
  line.drawn = "(" + store::drawable(top.label.view()) + ")";
  line.label = top.label.str();
  line.name = top.name.c_str();
  line.is_tree = true;
  return line;
}

BoardListLine place_line(const store::BoardTreeLine& drawn, const store::BoardRecord& record) {
  BoardListLine line;
  line.number = drawn.number;
  line.drawn = drawn.drawn;
  line.label = record.label.str();
  line.name = record.name.c_str();
  line.is_tree = record.is_tree;
  return line;
}

}  // namespace

std::vector<BoardListLine> message_board_list(const store::MessageBoardTree& boards) {
  std::vector<BoardListLine> lines{top_line(boards[0])};
  auto one_line = [&](int n) { return boards[n].one_line != 0; };
  for (const store::BoardTreeLine& drawn : store::board_tree_lines(boards, kDrawnWidth, one_line)) {
    const store::MessageBoardRecord& board = boards[drawn.number];
    BoardListLine line = place_line(drawn, board);
    line.one_line = !board.is_tree && board.one_line != 0;
    if (!board.is_tree) line.count = board.message_count();
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<BoardListLine> file_board_list(const store::FileBoardTree& boards) {
  std::vector<BoardListLine> lines{top_line(boards[0])};
  for (const store::BoardTreeLine& drawn : store::board_tree_lines(boards, kDrawnWidth)) {
    const store::FileBoardRecord& board = boards[drawn.number];
    BoardListLine line = place_line(drawn, board);
    if (!board.is_tree) line.count = board.file_count;
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string screen_line(const BoardListLine& line, store::BoardKind kind) {
  const std::string name = store::drawable(line.name);
  if (line.number == 0)
    return store::format("%-36s%3d:%-32s登録数", line.drawn.c_str(), 0, name.c_str());
  if (!line.is_tree)
    return store::format("%-36s%3d:%-32s %5d", line.drawn.c_str(), line.number, name.c_str(),
                         line.count);
  // A file tree's name is not padded: nothing follows it.
  return store::format(kind == store::BoardKind::message ? "%-36s%3d:%-32s" : "%-36s%3d:%s",
                       line.drawn.c_str(), line.number, name.c_str());
}

}  // namespace maint
