// The menu windows of the setup program's screens: a menu whose lines may each
// carry a colour of their own (the colour screen and the colour menu draw every
// line in the colour it names, the line under the cursor with the reverse bit
// toggled), and the one-shot choice menus that the settings open.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/menu_window.h"

namespace setup {

class SetupMenu : public toolkit::MenuWindow {
 public:
  using MenuWindow::MenuWindow;

  // Adds a line; with a colour it is drawn in that attribute instead of the
  // text colour.
  void add_line(std::string_view text, std::optional<std::uint16_t> colour = std::nullopt);
  // Frees the lines for a rebuild, remembering the cursor's line.
  void clear_lines();
  // Makes item n current before the menu is first drawn (nothing outside the
  // list).
  void put_on_item(int n);

  void draw_normal() override;
  void draw_highlighted() override;

 private:
  std::optional<std::uint16_t> colour_of_current() const;

  std::vector<std::optional<std::uint16_t>> colours_;
};

struct ChoiceOptions {
  int current_item = 1;                     // the item the cursor starts on
  int maximum_height = 0;                   // outer height bound; 0 for the whole work area
  std::string title = {};                   // empty for the choice menus of the settings
  std::vector<std::uint16_t> colours = {};  // one per item, or none
};

// Runs a choice menu at x, y once: the chosen item number, or -1 after cancel.
// The menu is closed on return.
int choose(toolkit::Toolkit& toolkit, int x, int y, const std::vector<std::string>& items,
           const ChoiceOptions& options = {});

}  // namespace setup
