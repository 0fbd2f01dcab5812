/*
 * Runs a menu whose lines are made anew from the stored settings after each choice, so a caller
 * only changes its record and never redraws.
 */
#include "setup/settings_screen.h"

namespace setup {

SettingsScreen::SettingsScreen(toolkit::Toolkit& toolkit, std::string_view title, int x, int y)
    : SetupMenu(toolkit, title) {
  set_position(x, y);
}

void SettingsScreen::add_setting(Setting setting) {
  settings_.push_back(std::move(setting));
}

void SettingsScreen::build() {
  for (const Setting& setting : settings_) {
    std::optional<std::uint16_t> colour;
    if (setting.colour) colour = setting.colour();
    add_line(setting.text(), colour);
  }
}

void SettingsScreen::run() {
  build();
  for (;;) {
    const int chosen = run_for_item_number();
    if (chosen == -1) break;
    // Line n shows setting n - 1. The reference points into `settings_`, so an action must not add
    // settings to its own screen.
    const Setting& setting = settings_[static_cast<std::size_t>(chosen - 1)];
    if (setting.choose) setting.choose(chosen);
    clear_lines();
    build();
    restore_position();
  }
  close();
}

}  // namespace setup
