// The board lists of the maintenance program: the whole message or file board
// tree, one line per place, with the message count or the number of file
// entries of every board. Choosing a board runs its maintenance; the list is
// then built again, on the same line, with the new count.
//
// The lines are made from the list model (maint/engine/board_list_model.h): the drawn
// tree cut at 36 bytes, the board number from column 37, ':' and the name,
// and for a board its count:
//
//   " |----[MESS001]                          1:雑談ボード                        120"
#pragma once

#include <string>
#include <vector>

#include "maint/engine/board_list_model.h"
#include "maint/maintenance_context.h"
#include "store/board_kind.h"
#include "toolkit/menu_window.h"

namespace maint {

// The lines of the list, the top tree's line first.
std::vector<std::string> message_board_lines(const store::MessageBoardTree& boards);
std::vector<std::string> file_board_lines(const store::FileBoardTree& boards);

// The number that starts at column 37 of a list line; -1 when there is none.
// The list itself takes the chosen board from its model, not from the text.
int board_number_of_line(std::string_view line);

// Reads the 256 records with the header scans and then the chain file, with
// a progress window; false, after the error box, when a record could not be
// read.
bool load_board_tree(MaintenanceContext& context, store::BoardKind kind);

// One visit of a board list in `window` (created by the caller): load, show,
// and maintain boards until the operator leaves the list.
void run_board_list(MaintenanceContext& context, store::BoardKind kind,
                    toolkit::MenuWindow& window);

}  // namespace maint
