// The system editor's screens of rules: guests and sign-up, the logs, and the
// host's operation switches.
#include <string>
#include <vector>

#include "setup/field_entry.h"
#include "setup/settings_screen.h"
#include "setup/system_screens.h"
#include "store/format.h"
#include "store/level_names.h"

namespace setup {

namespace {

using store::SystemImage;
using store::SystemSwitch;
namespace sw = store::system_switch;

constexpr int guest_pointer_days = 9;
constexpr int signup_write_limit = 256;

// A line "label" + one of two texts that flips its switch when chosen.
Setting switch_setting(SystemImage& system, std::string label, SystemSwitch which,
                       const char* on_text, const char* off_text) {
  // The label is copied into the closure as a string, and each drawing builds a new text from it,
  // so the stored label never grows.
  return {[&system, label, which, on_text, off_text] {
            return label + (which.get(system) ? on_text : off_text);
          },
          [&system, which](int) { which.set(system, !which.get(system)); }};
}

// The two special values are tested before the day count, since -1 and 0 would otherwise be
// printed as days. Numbers typed by hand may lie beyond the menu's nine days and are shown in the
// same form, so 30 gives "30日前".
std::string guest_pointer_text(std::int16_t pointer) {
  if (pointer == -1) return "先頭";
  if (pointer == 0) return "末尾";
  return store::format("%2d日前", pointer);
}

// "  先頭", "  末尾", " 1日前" ... " 9日前", "手動入力": -1, 0, 1-9, or a number
// typed in.
void choose_guest_pointer(toolkit::Toolkit& toolkit, SystemImage& system) {
  std::vector<std::string> items = {"  先頭", "  末尾"};
  for (int days = 1; days <= guest_pointer_days; ++days)
    items.push_back(store::format("%2d日前", days));
  items.push_back("手動入力");
  // Taken after the last item is added, so it is the number of "手動入力": 2 + 9 + 1 = 12.
  const int manual = static_cast<int>(items.size());
  SetupMenu menu(toolkit);
  menu.set_position(39, 7);
  for (const std::string& item : items) menu.add_line(item);
  const int chosen = menu.run_for_item_number();
  // This case must be split off first: by the rule for the other items, item 12 would be stored as
  // ten days. The menu stays open while the number is typed and is closed below on every path.
  if (chosen == manual) {
    if (auto entry = enter_number(toolkit, 3, 12, 7, system.guest_pointer))
      system.guest_pointer = static_cast<std::int16_t>(entry->value);
  } else if (chosen != -1) {
    // Item 1 stores -1, item 2 stores 0 and item 5, " 3日前", stores 3.
    system.guest_pointer = static_cast<std::int16_t>(chosen - 2);
  }
  menu.close();
}

// The level menu of levels 1-7, the cursor on the current level.
void choose_signup_level(toolkit::Toolkit& toolkit, SystemImage& system) {
  std::vector<std::string> items;
  // The list starts at level 1 so that item number and level are the same number, both for placing
  // the cursor and for storing the choice. Adding level 0 here would shift both by one.
  for (int level = 1; level <= store::kHighestLevel; ++level)
    items.emplace_back(store::level_name(level));
  const int chosen = choose(toolkit, 39, 8, items, {.current_item = system.signuplevel});
  if (chosen != -1) system.signuplevel = static_cast<std::int16_t>(chosen);
}

// The data check is looked at first, so while it is off the line says that no setting is needed,
// whatever count is stored.
std::string signup_write_text(const SystemImage& system) {
  if (!sw::signupcheck.get(system)) return "設定不要";
  if (system.signupwrite == 0) return "しない";
  return store::format("%3d", system.signupwrite);
}

// The inverse of the stored form: 1 gives "00:00" and 24 gives "23:00". Zero is taken out first,
// as it would give hour -1.
std::string mail_optimisation_text(std::uint16_t automailopt) {
  return automailopt == 0 ? std::string("なし") : store::format("%02d:00", automailopt - 1);
}

// "最適化なし" stores 0, the hour h stores h + 1.
void choose_mail_optimisation(toolkit::Toolkit& toolkit, SystemImage& system) {
  std::vector<std::string> items = {"最適化なし"};
  for (int hour = 0; hour < 24; ++hour) items.push_back(store::format("%02d:00", hour));
  const int chosen = choose(toolkit, 44, 6, items, {.maximum_height = toolkit.work_rows() - 2});
  // Item 1 stores 0. "03:00" is item 5 and stores 4, which mail_optimisation_text shows as "03:00"
  // again.
  if (chosen != -1) system.automailopt = static_cast<std::uint16_t>(chosen - 1);
}

}  // namespace

void run_guest_screen(toolkit::Toolkit& toolkit, store::SystemRecord& system) {
  SettingsScreen screen(toolkit, "ゲスト", system_screen_x, system_screen_y);
  screen.add_setting({[&system] {
                        return "ゲストアクセスポインタ位置 : " +
                               guest_pointer_text(system.guest_pointer);
                      },
                      [&toolkit, &system](int) { choose_guest_pointer(toolkit, system); }});
  screen.add_setting({[&system] {
                        return store::format("サインアップ直後のレベル   : %-8s",
                                             store::level_name(system.signuplevel));
                      },
                      [&toolkit, &system](int) { choose_signup_level(toolkit, system); }});
  // Set means that guests get no escape sequences; clear hands the decision to the user defaults.
  // Both texts are padded to 26 columns.
  screen.add_setting(switch_setting(system, "ゲストアクセスでのＥＳＣ   : ", sw::guestesc,
                                    "使用しない                ", "ＩＤデータデフォルトに従う"));
  screen.run();
}

void run_log_screen(toolkit::Toolkit& toolkit, store::SystemRecord& system) {
  SettingsScreen screen(toolkit, "ログ", system_screen_x, system_screen_y);
  // Some logs have a field of their own, wrapped by sw::flag, and others are ready-made switches.
  // Both kinds are read and set through SystemSwitch, so one loop serves them all.
  const std::pair<const char*, SystemSwitch> logs[] = {
      {"システムログ         : ", sw::flag(&SystemImage::systemlog)},
      {"システムアクセスログ : ", sw::flag(&SystemImage::acsyslog)},
      {"ファイルログ         : ", sw::flag(&SystemImage::filelog)},
      {"ＩＤエラーログ       : ", sw::flag(&SystemImage::iderrorlog)},
      {"サインアップログ     : ", sw::signuplog},
      {"データ変更ログ       : ", sw::changedatalog},
      {"強制切断ログ         : ", sw::flag(&SystemImage::abortlog)},
      {"デバッグログ         : ", sw::flag(&SystemImage::debuglog)},
  };
  for (const auto& [label, which] : logs)
    screen.add_setting(switch_setting(system, label, which, "ON ", "OFF"));
  screen.run();
}

void run_operation_screen(toolkit::Toolkit& toolkit, store::SystemRecord& system) {
  // A constant passed on by value, which is why the closures below can use it without capturing
  // it.
  constexpr int x = 38;
  SettingsScreen screen(toolkit, "動作", system_screen_x, system_screen_y);
  const std::pair<const char*, std::int16_t SystemImage::*> line_counts[] = {
      {"アクセスログ有効行数       : %4d", &SystemImage::aclog_line},
      {"シスオペコールログ有効行数 : %4d", &SystemImage::scalllog_line},
  };
  // The pattern holds both the label and the place of the number, and the member pointer says
  // which count it shows, so another count needs only another row.
  for (const auto& [pattern, count] : line_counts) {
    screen.add_setting({[pattern, count, &system] { return store::format(pattern, system.*count); },
                        [&toolkit, count, &system](int item) {
                          if (auto entry = enter_number(toolkit, 4, x, item + 6, system.*count))
                            system.*count = static_cast<std::int16_t>(entry->value);
                        }});
  }
  screen.add_setting(switch_setting(
      system, "短縮ＩＤ                   : ", sw::flag(&SystemImage::idshort), "許可", "禁止"));
  screen.add_setting(switch_setting(
      system, "レス元が無い時ベースにする : ", sw::flag(&SystemImage::restobase), "許可", "禁止"));
  screen.add_setting(
      switch_setting(system, "オンラインサインアップ     : ", sw::onlinesignup, "許可", "禁止"));
  // This switch governs the next line, which tests it at each drawing and each choice and so
  // follows a change made here at once.
  screen.add_setting(switch_setting(system, "サインアップ後にデータ確認 : ", sw::signupcheck,
                                    "する    ", "しない  "));
  // Only while the data check is on; a count is 0 to 255. A negative count,
  // like one of 256 or more, is ignored and the count stays as it was: no
  // count of writes is below none.
  screen.add_setting(
      {[&system] { return "データ確認自動書込         : " + signup_write_text(system); },
       [&toolkit, &system](int item) {
         // The same test as in signup_write_text, so a line that reads "設定不要" cannot be edited.
         // The stored count is left alone and shows again once the check is switched on.
         if (!sw::signupcheck.get(system)) return;
         auto entry = enter_number(toolkit, 3, x, item + 6, system.signupwrite);
         if (entry && entry->value >= 0 && entry->value < signup_write_limit)
           system.signupwrite = static_cast<std::int16_t>(entry->value);
       }});
  screen.add_setting(
      switch_setting(system, "Mlink によるアップロード   : ", sw::mlinkup, "許可", "禁止"));
  screen.add_setting(
      switch_setting(system, "新規ＩＤをシスオペに伝える : ", sw::useradddisp, "あり", "なし"));
  screen.add_setting(
      switch_setting(system, "外部ヘルプ                 : ", sw::exthelp, "使う", "使わない"));
  screen.add_setting({[&system] {
                        return "自動メール最適化           : " +
                               mail_optimisation_text(system.automailopt);
                      },
                      [&toolkit, &system](int) { choose_mail_optimisation(toolkit, system); }});
  screen.run();
}

}  // namespace setup
