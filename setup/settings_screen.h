// A settings screen: a menu whose lines are bound to the settings they show.
// Each line has a text built from the record as it stands now and an action
// for when it is chosen (flip, cycle, choice menu, text or number field).
// After every choice the lines are built again from the record and the cursor
// stays on the same line; the cancel key closes the screen.
//
//   setup::SettingsScreen screen(tk, "ログ", 9, 5);
//   screen.add_setting({[&] { return on_off(record.systemlog); },
//                       [&](int) { record.systemlog ^= 1; }});
//   screen.run();
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "setup/setup_menu.h"

namespace setup {

struct Setting {
  std::function<std::string()> text = nullptr;
  // Called with the line's item number; none: choosing the line does nothing.
  std::function<void(int item)> choose = nullptr;
  // The attribute the line is drawn in; none: the screen's text colour.
  std::function<std::uint16_t()> colour = nullptr;
};

class SettingsScreen : public SetupMenu {
 public:
  SettingsScreen(toolkit::Toolkit& toolkit, std::string_view title, int x, int y);

  void add_setting(Setting setting);
  // Runs the screen until the cancel key; the window is closed on return.
  void run();

 private:
  void build();

  std::vector<Setting> settings_;
};

}  // namespace setup
