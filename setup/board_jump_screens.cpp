/*
 * Lets the operator pick a message board's default jump target and switch jump replies per board,
 * changing the record in memory at once. Both functions build their lines from the model's tree
 * walk and read the choice back out of the chosen line's text, so line layout and parsing must
 * change together. Nothing is written to disk here.
 */
#include "setup/board_jump_screens.h"

#include <algorithm>
#include <string>
#include <vector>

#include "setup/board_choice.h"
#include "setup/setup_menu.h"

namespace setup {

namespace {

// No number follows the blanks, so board_number_at gives -1 for this line and choose_default_jump
// stores 0.
constexpr const char* kNoJumpLine = "    [        ] 禁止";
constexpr const char* kAllowAllLine = "   +++ [        ] どのボードにもジャンプレス許可";
constexpr const char* kDenyAllLine = "   --- [        ] どのボードにもジャンプレス禁止";
// The command of a jump reply line is told by its fourth byte: '+' or '-' for
// the two global lines, else the start of the board number.
constexpr std::size_t kCommandByte = 3;

// Covers every board number, listed in the menu or not; the board's own bit stays as it was.
void set_all_others(store::MessageBoardRecord& board, int own, bool denied) {
  for (int n = 0; n < store::kBoardCount; ++n)
    if (n != own) board.set_jump_reply_denied(n, denied);
}

}  // namespace

void choose_default_jump(toolkit::Toolkit& toolkit, BoardTreeModel& model, int number) {
  store::MessageBoardRecord& board = model.message(number);
  std::vector<std::string> lines = {kNoJumpLine};
  const std::vector<int> boards = model.walk_boards();
  for (int n : boards) lines.push_back(model.choice_line(n));
  int current = 1;
  if (board.default_jump != 0) {
    // On the target's line, or on the last line when it is not listed.
    const auto found = std::find(boards.begin(), boards.end(), board.default_jump);
    current = static_cast<int>(found - boards.begin()) + 2;
    current = std::min(current, static_cast<int>(lines.size()));
  }
  const std::string chosen = choose_board_line(toolkit, "デフォルトジャンプ", lines, current);
  if (chosen.empty()) return;
  const int target = board_number_at(chosen);
  board.default_jump = static_cast<std::int16_t>(target == -1 ? 0 : target);
}

void edit_jump_replies(toolkit::Toolkit& toolkit, BoardTreeModel& model, int number) {
  store::MessageBoardRecord& board = model.message(number);
  SetupMenu menu(toolkit, "ジャンプレス許可／禁止ボード設定");
  menu.set_position(16, 3);
  menu.set_maximum_size(80, toolkit.work_rows() - 3);
  auto build = [&] {
    menu.add_line(kAllowAllLine);
    menu.add_line(kDenyAllLine);
    for (int n : model.walk_boards()) {
      if (n == number) continue;
      menu.add_line((board.jump_reply_denied(n) ? "× " : "○ ") + model.choice_line(n));
    }
  };
  build();
  for (;;) {
    const std::string chosen = menu.run_for_text();
    if (chosen.empty()) break;
    if (chosen.size() > kCommandByte) {
      const char command = chosen[kCommandByte];
      if (command == '+') {
        set_all_others(board, number, false);
      } else if (command == '-') {
        set_all_others(board, number, true);
      } else {
        const int n = board_number_at(std::string_view(chosen).substr(kCommandByte));
        if (n != -1 && n != number) board.set_jump_reply_denied(n, !board.jump_reply_denied(n));
      }
    }
    // The marks are part of the line text, so a flipped bit shows only once the lines are built
    // again.
    menu.clear_lines();
    build();
    menu.restore_position();
  }
  menu.close();
}

}  // namespace setup
