/*
 * Adds a colour per line to the toolkit's menu and offers `choose`, which runs such a menu once.
 * `colours_` runs parallel to the items, and the two drawing overrides look up the current line in
 * it.
 */
#include "setup/setup_menu.h"

namespace setup {

void SetupMenu::add_line(std::string_view text, std::optional<std::uint16_t> colour) {
  // Brings the list level with the items first: after two lines added through `add_item`, it is
  // filled to two empty entries and this colour lands at index 2, beside its line.
  colours_.resize(static_cast<std::size_t>(item_count()));
  colours_.push_back(colour);
  add_item(text);
}

void SetupMenu::clear_lines() {
  clear_items_keeping_position();
  colours_.clear();
}

void SetupMenu::put_on_item(int n) {
  if (n < 1 || n > item_count()) return;
  to_top();
  // Item 3 takes two steps down from the top.
  for (int step = 1; step < n; ++step) move_down();
}

std::optional<std::uint16_t> SetupMenu::colour_of_current() const {
  // With no current item, a number of 0 wraps to a huge index and fails the bounds test.
  const auto index = static_cast<std::size_t>(item_number() - 1);
  return index < colours_.size() ? colours_[index] : std::nullopt;
}

void SetupMenu::draw_normal() {
  const std::optional<std::uint16_t> colour = colour_of_current();
  if (!colour) return MenuWindow::draw_normal();
  screen().set_attribute(*colour);
  draw_line();
}

void SetupMenu::draw_highlighted() {
  const std::optional<std::uint16_t> colour = colour_of_current();
  if (!colour) return MenuWindow::draw_highlighted();
  screen().set_attribute(*colour ^ toolkit::colour::reverse);
  draw_line();
}

int choose(toolkit::Toolkit& toolkit, int x, int y, const std::vector<std::string>& items,
           const ChoiceOptions& options) {
  SetupMenu menu(toolkit, options.title);
  menu.set_position(x, y);
  if (options.maximum_height > 0) menu.set_maximum_size(80, options.maximum_height);
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::optional<std::uint16_t> colour;
    if (i < options.colours.size()) colour = options.colours[i];
    menu.add_line(items[i], colour);
  }
  menu.put_on_item(options.current_item);
  const int chosen = menu.run_for_item_number();
  menu.close();
  return chosen;
}

}  // namespace setup
