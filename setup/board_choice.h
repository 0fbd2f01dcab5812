// The choice menus of the board screens: a list of board lines at column 10,
// line 3, as tall as the work area allows below it, run once; the record
// chosen is read back from the start of its line.
//
//   int e = setup::choose_board(tk, model, "ボード番号選択", free_numbers);  // or -1
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "setup/board_tree_model.h"
#include "toolkit/toolkit.h"

namespace setup {

// The board number a line starts with (blanks before it allowed), or -1 when
// it starts with no number or with one outside 0-255.
int board_number_at(std::string_view text);

// Runs the menu of `lines` with the cursor on line `current_item`; the chosen
// line, or "" after cancel. The menu is closed on return.
std::string choose_board_line(toolkit::Toolkit& toolkit, std::string_view title,
                              const std::vector<std::string>& lines, int current_item = 1);

// The menu of the choice lines of `numbers`; the number chosen, or -1.
int choose_board(toolkit::Toolkit& toolkit, const BoardTreeModel& model, std::string_view title,
                 const std::vector<int>& numbers);

}  // namespace setup
