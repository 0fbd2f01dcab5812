/*
 * Runs a menu loop over one table of screens: load() readies the record, run() adds an item for
 * each table row, and run_screen() turns the chosen number back into a row. The screens share one
 * record, owned by the caller and held by reference, so changes build up from screen to screen.
 * They go to disk only through save() when the operator leaves. prepare() must come before run(),
 * as it resets and places the window.
 */
#include "setup/system_editor.h"

#include <array>

#include "setup/leave_prompts.h"
#include "setup/system_screens.h"
#include "store/refusal_texts.h"
#include "toolkit/message_window.h"

namespace setup {

namespace {

struct ScreenEntry {
  const char* name;
  void (*run)(toolkit::Toolkit&, store::SystemRecord&);
};

constexpr std::array<ScreenEntry, 12> screens = {{
    {"ネット名／ＩＤ／パスワード", run_names_screen},
    {"ディレクトリ", run_directories_screen},
    {"シスオペメモ", run_memo_screen},
    {"制限時間", run_connection_time_screen},
    {"規制時間", run_restricted_hours_screen},
    {"無入力時処理", run_no_input_screen},
    {"ゲスト", run_guest_screen},
    {"ログ", run_log_screen},
    {"動作", run_operation_screen},
    {"内部情報", run_internal_screen},
    {"ＩＤデータデフォルト", run_user_defaults_screen},
    {"画面", run_colour_screen},
}};

}  // namespace

SystemEditor::SystemEditor(toolkit::Toolkit& toolkit, store::SystemRecord& system)
    : MenuWindow(toolkit), system_(system) {}

void SystemEditor::prepare() {
  reset();
  set_title("システム");
  set_position(6, 4);
}

void SystemEditor::load() {
  if (system_.load() != 0) {
    toolkit::show_error(toolkit(), "システム設定ファイル KZ.BIN が無いので、新しく作ります");
    // The fresh record starts from a created one, so that nothing of an
    // earlier visit left without saving survives.
    static_cast<store::SystemImage&>(system_) = store::SystemImage{};
    system_.fill_fresh_defaults();
  }
  // Done for a loaded record as well as for a fresh one.
  system_.fill_personal_data_directory();
}

// Items count from 1, so item 12 is row 11. There is no range check here; run() keeps the -1 of a
// cancelled menu away.
void SystemEditor::run_screen(int item) {
  screens[static_cast<std::size_t>(item - 1)].run(toolkit(), system_);
}

void SystemEditor::run() {
  load();
  for (const ScreenEntry& entry : screens) add_item(entry.name);
  for (;;) {
    const int chosen = run_for_item_number();
    if (chosen != -1) {
      run_screen(chosen);
      continue;
    }
    const Leave leave = ask_leave(toolkit());
    if (leave == Leave::stay) continue;
    // save() is tried only when saving was asked for. If it fails the menu comes back, so the
    // edits can be saved again or given up.
    if (leave == Leave::save && system_.save() != 0) {
      toolkit::show_error(toolkit(), store::refusal_text("KZ.BIN").value_or("KZ.BIN が書けません"));
      continue;
    }
    break;
  }
  close();
}

}  // namespace setup
