// The system editor's screens of texts: names, identifiers and the second
// password; the directories; the operator memo.
#include <algorithm>
#include <string>

#include "setup/directory_entry.h"
#include "setup/field_entry.h"
#include "setup/settings_screen.h"
#include "setup/system_screens.h"
#include "store/format.h"
#include "toolkit/double_byte.h"
#include "toolkit/message_window.h"

namespace setup {

namespace {

constexpr int second_password_minimum = 8;
constexpr int second_password_columns = 18;

// A line "label : value" whose text field, preset with the value, stores an
// accepted entry through the field's copier (a longer text is cut at the
// field's width), after `adjust` when given. The field may offer fewer
// columns than the value holds (the net name): a value it could show only in
// part is kept when the entry leaves it as shown.
template <std::size_t W>
Setting text_setting(toolkit::Toolkit& toolkit, const char* pattern, store::FixedText<W>& field,
                     int columns, int x, std::string (*adjust)(std::string_view) = nullptr) {
  return {[pattern, &field] { return store::format(pattern, field.str().c_str()); },
          [&toolkit, &field, columns, x, adjust](int item) {
            const auto entry = enter_text(toolkit, columns, x, item + 6, field.view());
            if (!entry) return;
            const std::string_view shown = toolkit::fit_to_width(field.view(), columns);
            if (shown.size() < field.view().size() && *entry == shown) return;
            field.assign(adjust ? adjust(*entry) : *entry);
          }};
}

std::string masked_password(const store::SystemImage& system) {
  std::string line = "第２パスワード : ";
  std::string stars(system.second_pass.view().size(), '*');
  stars.resize(std::max<std::size_t>(stars.size(), second_password_columns), ' ');
  return line + stars;
}

}  // namespace

void run_names_screen(toolkit::Toolkit& toolkit, store::SystemRecord& system) {
  constexpr int x = 26;
  SettingsScreen screen(toolkit, "ネット名／ＩＤ／パスワード", system_screen_x, system_screen_y);
  screen.add_setting(text_setting(toolkit, "ネット名       : %-48s", system.netname, 48, x));
  screen.add_setting(text_setting(toolkit, "シスオペＩＤ   : %-8s", system.id_sysop, 8, x));
  screen.add_setting(text_setting(toolkit, "ゲストＩＤ     : %-8s", system.id_guest, 8, x));
  screen.add_setting(text_setting(toolkit, "ＩＤヘッダ     : %-8s", system.id_header, 8, x));
  screen.add_setting({[&system] { return masked_password(system); },
                      [&toolkit, &system](int item) {
                        const auto entry = enter_text(toolkit, second_password_columns, x, item + 6,
                                                      std::nullopt, /*masked=*/true);
                        if (!entry) return;
                        if (entry->size() < second_password_minimum) {
                          toolkit::show_error(toolkit, "第２パスワードは８文字以上必要です");
                          return;
                        }
                        system.second_pass.assign(*entry);
                      }});
  screen.run();
}

void run_directories_screen(toolkit::Toolkit& toolkit, store::SystemRecord& system) {
  constexpr int x = 12, columns = 68;
  SettingsScreen screen(toolkit, "ディレクトリ", system_screen_x, system_screen_y);
  const std::pair<const char*, store::DirectoryText*> lines[] = {
      {"外部ヘルプ         : %-40s", &system.dir_help},
      {"プロフィール       : %-40s", &system.dir_prof},
      {"テキスト           : %-40s", &system.dir_text},
      {"メール             : %-40s", &system.dir_mail},
      {"バイナリテンポラリ : %-40s", &system.dir_bint},
      {"個人データ         : %-40s", &system.dir_pdat},
  };
  for (const auto& [pattern, field] : lines)
    screen.add_setting(text_setting(toolkit, pattern, *field, columns, x, normalise_directory));
  screen.run();
}

void run_memo_screen(toolkit::Toolkit& toolkit, store::SystemRecord& system) {
  SettingsScreen screen(toolkit, "シスオペメモ", system_screen_x, system_screen_y);
  for (int k = 0; k < store::kMemoCount; ++k) {
    auto& memo = system.sysopmemo[static_cast<std::size_t>(k)];
    screen.add_setting({[k, &memo] { return store::format("%d : %-34s", k, memo.str().c_str()); },
                        [&toolkit, &memo](int item) {
                          if (auto entry = enter_text(toolkit, 34, 13, item + 6, memo.view()))
                            memo.assign(*entry);
                        }});
  }
  screen.run();
}

}  // namespace setup
