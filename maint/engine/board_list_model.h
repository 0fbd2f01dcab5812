// The board lists as data: one line per place of a board tree, the top tree
// first, each with its number, the drawn tree text, the name and, for a
// board, its count (messages or file entries). The screens' list lines and
// "KZM list" are both made from it, so that the two always agree.
//
//   for (const maint::BoardListLine& line : maint::message_board_list(tree))
//     window.add_item(maint::screen_line(line, store::BoardKind::message));
#pragma once

#include <string>
#include <vector>

#include "store/board_file.h"
#include "store/board_kind.h"
#include "store/board_message.h"

namespace maint {

struct BoardListLine {
  int number = 0;     // the place, 0 for the top tree
  std::string drawn;  // "(TOP)" for the top, else the drawing cut at 36 bytes
  std::string label;  // the record's label (Shift-JIS)
  std::string name;   // the record's name (Shift-JIS)
  bool is_tree = false;
  bool one_line = false;  // a one-line message board
  int count = 0;          // messages or file entries; 0 for a tree
};

// Every placed place in the order the lists show them.
std::vector<BoardListLine> message_board_list(const store::MessageBoardTree& boards);
std::vector<BoardListLine> file_board_list(const store::FileBoardTree& boards);

// The line as the board list draws it: the drawn text padded to 36 bytes,
// the number in three columns from column 37, ':' and the name (bytes that
// cannot be drawn shown as blanks, store/sjis.h), then for a
// board the count in five columns after a blank; the top line ends in the
// column title "登録数".
std::string screen_line(const BoardListLine& line, store::BoardKind kind);

}  // namespace maint
