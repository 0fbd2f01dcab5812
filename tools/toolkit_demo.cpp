// A small program that shows the screen toolkit on the terminal: a framed
// menu with a Japanese title, moved with the arrow and page keys, a text
// field, a number field, the drive chooser and a progress window (shown
// until a key). The line
// above the shift-state line tells what the last choice gave. ESC asks
// whether to end; Y ends with exit code 0.
#include <memory>
#include <string>

#include "platform/console_device.h"
#include "platform/standard_output.h"
#include "store/format.h"
#include "toolkit/drive_chooser.h"
#include "toolkit/menu_window.h"
#include "toolkit/progress_window.h"
#include "toolkit/terminal_program.h"
#include "toolkit/text_field.h"
#include "toolkit/yes_no_prompt.h"

namespace {

void show_result(toolkit::Toolkit& tk, const std::string& text) {
  platform::Screen& screen = tk.screen();
  const int row = tk.work_rows();
  screen.select_region(1, row, platform::Screen::columns, row);
  screen.set_attribute(toolkit::colour::yellow);
  screen.clear_region();
  screen.write(text);
}

void run_progress(toolkit::Toolkit& tk) {
  toolkit::ProgressWindow progress(tk);
  progress.set_title("進行状況");
  progress.set_total(50);
  progress.show_centred();
  for (int step = 1; step <= 50; ++step) progress.update(step);
  tk.read_key();  // the full bar stays until a key
  progress.close();
}

int run(toolkit::Toolkit& tk) {
  tk.start_up();
  tk.draw_title_line("ＫＺ－ＢＢＳ", "Toolkit", "Ver 1.00", "Demo");
  show_result(tk, "結果: なし");

  toolkit::MenuWindow menu(tk, "デモメニュー");
  menu.set_position(5, 3);
  menu.set_content_size(24, 12);
  menu.add_item("テキスト入力");
  menu.add_item("数値入力");
  menu.add_item("ドライブ選択");
  menu.add_item("進行状況");
  for (int n = 5; n <= 30; ++n) menu.add_item(store::format("項目 %02d", n));

  std::string text = "かな漢字";
  for (;;) {
    const int chosen = menu.run_for_item_number();
    if (chosen == -1) {
      toolkit::YesNoPrompt prompt(tk);
      prompt.set_question("終了していいですか");
      if (prompt.ask()) break;
      continue;
    }
    switch (chosen) {
      case 1: {
        toolkit::TextField field(tk, 40, "テキスト");
        field.set_position(12, 6);
        if (field.edit_text(text) == 1) text = field.text();
        show_result(tk, "入力: " + field.text());
        break;
      }
      case 2: {
        toolkit::TextField field(tk, 6, "数値");
        field.set_position(12, 7);
        show_result(tk, store::format("数値: %d", field.edit_number(-1)));
        break;
      }
      case 3: {
        toolkit::DriveChooser chooser(tk);
        chooser.set_position(12, 8);
        const int drive = chooser.choose();
        show_result(tk, drive == toolkit::DriveChooser::none
                            ? std::string("ドライブ: なし")
                            : store::format("ドライブ: %c", drive));
        break;
      }
      case 4:
        run_progress(tk);
        show_result(tk, "進行状況: 完了");
        break;
      default:
        show_result(tk, "選択: " + std::string(menu.current_text()));
    }
  }
  menu.close();
  tk.shut_down();
  return 0;
}

}  // namespace

int main() {
  platform::init_standard_output();
  return toolkit::run_on_terminal(run);
}
