// The two jump screens of a message board's attribute screen: the default jump
// menu, and the list that allows or denies jump replies board by board. Both
// list the boards reachable from the top tree in tree walk order, trees and
// one-line boards left out.
#pragma once

#include "setup/board_tree_model.h"
#include "toolkit/toolkit.h"

namespace setup {

// "デフォルトジャンプ": "禁止" (0) or one board; cancel keeps the value.
void choose_default_jump(toolkit::Toolkit& toolkit, BoardTreeModel& model, int number);

// "ジャンプレス許可／禁止ボード設定": the global lines allow or deny every other
// board, a board's line flips its bit; until the cancel key.
void edit_jump_replies(toolkit::Toolkit& toolkit, BoardTreeModel& model, int number);

}  // namespace setup
