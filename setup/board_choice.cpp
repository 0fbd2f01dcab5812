#include "setup/board_choice.h"

#include "setup/setup_menu.h"

namespace setup {

int board_number_at(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i == text.size() || text[i] < '0' || text[i] > '9') return -1;
  int n = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    n = n * 10 + (text[i] - '0');
    if (n >= store::kBoardCount) return -1;
  }
  return n;
}

std::string choose_board_line(toolkit::Toolkit& toolkit, std::string_view title,
                              const std::vector<std::string>& lines, int current_item) {
  if (lines.empty()) return {};
  SetupMenu menu(toolkit, title);
  menu.set_position(10, 3);
  menu.set_maximum_size(80, toolkit.work_rows() - 3);
  for (const std::string& line : lines) menu.add_line(line);
  menu.put_on_item(current_item);
  std::string chosen = menu.run_for_text();
  menu.close();
  return chosen;
}

int choose_board(toolkit::Toolkit& toolkit, const BoardTreeModel& model, std::string_view title,
                 const std::vector<int>& numbers) {
  std::vector<std::string> lines;
  for (int n : numbers) lines.push_back(model.choice_line(n));
  const std::string chosen = choose_board_line(toolkit, title, lines);
  return chosen.empty() ? -1 : board_number_at(chosen);
}

}  // namespace setup
