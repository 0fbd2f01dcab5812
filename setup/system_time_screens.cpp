// The system editor's screens of times: connection time limits per level, the
// restricted hours, and the handling of lines without input.
#include <string>

#include "setup/field_entry.h"
#include "setup/settings_screen.h"
#include "setup/system_screens.h"
#include "store/format.h"
#include "store/level_names.h"
#include "toolkit/message_window.h"

namespace setup {

namespace {

constexpr int hours_per_day = 24;

// Both forms are eight columns wide, so a shorter text covers the longer one: 60 gives "  60分  ".
std::string minutes_text(std::uint16_t minutes) {
  return minutes == 0 ? std::string("制限無し") : store::format("%4d分  ", minutes);
}

// Line k of the connection time screen: the field opens under the hint window
// at column 33. A 0 counts only when typed as 0: an entry that merely reads as
// 0 (such as "+") changes nothing.
void edit_minutes(toolkit::Toolkit& toolkit, int item, std::uint16_t& minutes) {
  toolkit::MessageWindow hint(toolkit);
  hint.add_line("制限無しに設定する場合は 0 を入力して下さい");
  hint.set_position(33, item + 4);
  hint.redraw();
  const auto entry = enter_number(toolkit, 4, 33, item + 6, minutes);
  if (!entry || entry->value < 0) return;
  // The test for an empty text comes first because the next one reads its first character. "0" and
  // "000" lift the limit; a zero whose text begins with a sign is ignored.
  if (entry->value == 0 && (entry->text.empty() || entry->text[0] != '0')) return;
  minutes = static_cast<std::uint16_t>(entry->value);
}

std::string cut_text(bool cut) {
  return cut ? "する  " : "しない";
}

}  // namespace

// Each level adds two lines, normal time and then restricted time, so level 0 has items 1 and 2
// and level 1 has items 3 and 4. The second line has blanks where the level name would stand.
void run_connection_time_screen(toolkit::Toolkit& toolkit, store::SystemRecord& system) {
  SettingsScreen screen(toolkit, "接続時間", system_screen_x, system_screen_y);
  for (int level = 0; level < store::kLevelCount; ++level) {
    auto& normal = system.n_cntime[static_cast<std::size_t>(level)];
    auto& restricted = system.t_cntime[static_cast<std::size_t>(level)];
    screen.add_setting({[level, &normal] {
                          return store::format("%-8s (通常時間) : ", store::level_name(level)) +
                                 minutes_text(normal);
                        },
                        [&toolkit, &normal](int item) { edit_minutes(toolkit, item, normal); }});
    screen.add_setting(
        {[&restricted] { return "         (規制時間) : " + minutes_text(restricted); },
         [&toolkit, &restricted](int item) { edit_minutes(toolkit, item, restricted); }});
  }
  screen.run();
}

void run_restricted_hours_screen(toolkit::Toolkit& toolkit, store::SystemRecord& system) {
  SettingsScreen screen(toolkit, "規制時間", system_screen_x, system_screen_y);
  screen.set_maximum_size(80, toolkit.work_rows() - 2);
  for (int hour = 0; hour < hours_per_day; ++hour) {
    // Bit h of t_time marks hour h, so 22:00 to 22:59 is 0x400000. Choosing a line flips that one
    // bit by exclusive or and leaves the other hours, and the unused bits 24 to 31, as they are.
    const std::uint32_t bit = 1u << hour;
    screen.add_setting({[hour, bit, &system] {
                          return store::format("%02d:00 - %02d:59  : ", hour, hour) +
                                 ((system.t_time & bit) ? "規制" : "    ");
                        },
                        [bit, &system](int) { system.t_time ^= bit; }});
  }
  screen.run();
}

void run_no_input_screen(toolkit::Toolkit& toolkit, store::SystemRecord& system) {
  SettingsScreen screen(toolkit, "無入力時処理", system_screen_x, system_screen_y);
  screen.add_setting({[&system] { return store::format("切断秒数       : %4d ", system.noinput); },
                      [&toolkit, &system](int item) {
                        if (auto entry = enter_number(toolkit, 4, 26, item + 6, system.noinput))
                          system.noinput = static_cast<std::int16_t>(entry->value);
                      }});
  const std::pair<const char*, std::uint8_t store::SystemImage::*> flags[] = {
      {"ホスト         : 切断", &store::SystemImage::hostnoinput},
      {"ダイレクト接続 : 切断", &store::SystemImage::directnoinput},
      {"チャット       : 切断", &store::SystemImage::chatnoinput},
  };
  for (const auto& [label, flag] : flags) {
    // Any value but 0 counts as on: a stored 5 shows "する", the first choice makes it 0 and the
    // next makes it 1.
    screen.add_setting({[label, flag, &system] { return label + cut_text(system.*flag != 0); },
                        [flag, &system](int) { system.*flag = system.*flag ? 0 : 1; }});
  }
  screen.run();
}

}  // namespace setup
