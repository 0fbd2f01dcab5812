/*
 * Turns a step count into a bar under a two-line ruler and redraws only when the bar's length
 * changes. The total must be set before the first update(), because a total of zero counts as
 * complete and fills the bar.
 */
#include "toolkit/progress_window.h"

#include <algorithm>
#include <string>

namespace toolkit {

namespace {
constexpr int bar_cells = 50;
}

ProgressWindow::ProgressWindow(Toolkit& toolkit) : MessageWindow(toolkit) {
  add_line("0   10   20   30   40   50   60   70   80   90  100");
  add_line("+----+----+----+----+----+----+----+----+----+----+");
  set_content_height(3);  // the third row holds the bar
}

void ProgressWindow::update(std::int32_t value) {
  current_ = value;
  // 64-bit arithmetic: value * 50 does not fit 32 bits for large totals.
  std::int64_t count =
      total_ != 0 ? static_cast<std::int64_t>(value) * bar_cells / total_ : bar_cells;
  count = std::clamp<std::int64_t>(count, 0, bar_cells);
  if (count == last_count_) return;
  last_count_ = static_cast<int>(count);
  select_item_area();
  platform::Screen& s = screen();
  s.place_cursor(2, 3);
  s.set_attribute(colour::white_reversed);
  // One cell more than the count: 0 still shows one cell, and 50 fills 51, the ruler's width.
  s.write(std::string(static_cast<std::size_t>(count + 1), ' '));
  s.set_attribute(colour::white);
  s.clear_to_end_of_row();
  toolkit().console().present();
}

}  // namespace toolkit
