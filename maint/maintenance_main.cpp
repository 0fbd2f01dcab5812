#include "maint/maintenance_main.h"

#include "maint/board_list.h"
#include "maint/engine/maintenance_texts.h"
#include "maint/maintenance_context.h"
#include "maint/recovery.h"
#include "platform/console_screen.h"
#include "platform/home.h"
#include "store/path_join.h"
#include "toolkit/key_set.h"
#include "toolkit/menu_window.h"
#include "toolkit/yes_no_prompt.h"

namespace maint {

namespace {

constexpr int kMenuColumn = 3, kMenuLine = 3;

}  // namespace

toolkit::KeySetLists maintenance_key_sets() {
  toolkit::KeySetLists lists;
  lists.select = "[RET] ^M";
  lists.top = "[F02] ^[RLDN]";
  lists.bottom = "[F03] ^[RLUP]";
  return lists;
}

int run_maintenance(toolkit::Toolkit& tk, MaintenanceRecords& records) {
  toolkit::MenuWindow menu(tk);  // the first window takes the screen metrics
  tk.take_screen_metrics();
  platform::Screen& screen = tk.screen();
  const platform::Rectangle whole{1, 1, platform::Screen::columns, screen.rows()};
  // Cells and cursor row are taken before start_up and the first drawing, while they still show
  // what the operator had on the screen.
  const std::vector<platform::Cell> saved = screen.read_cells(whole);
  const int saved_row = tk.start_row();

  tk.start_up(maintenance_key_sets());
  // The chain files' error marks, shown over the screen instead of going
  // unseen behind it.
  const auto over_screen = [&tk](std::string_view text) { tk.print_over_screen(text); };
  // The callback holds a reference to the toolkit, while the records belong to the caller and may
  // outlive it. That is why both trees get an empty callback again at shut-down.
  records.message_boards.set_print(over_screen);
  records.file_boards.set_print(over_screen);
  // Built with the others; no screen of the program reads it.
  const toolkit::KeySet space_keys("[SPC]");
  tk.draw_title_line(kTitle, kLabel, kVersion, kNotice, kNoticeAttribute);
  tk.request_status_repaint();
  tk.paint_idle_lines();
  // A run that was cut off is offered for putting back before anything else.
  offer_recovery(tk, records, platform::home_dos_directory());

  menu.add_item(kMessageBoardsItem);
  menu.add_item(kFileBoardsItem);
  menu.set_position(kMenuColumn, kMenuLine);

  MaintenanceContext context{tk, records.system, records.message_boards, records.file_boards,
                             records.users};
  for (;;) {
    const int chosen = menu.run_for_item_number();
    // Leaving the menu gives -1 and only asks the question; any answer but yes returns to the
    // menu. Items count from 1 in the order they were added.
    if (chosen == -1) {
      toolkit::YesNoPrompt prompt(tk);
      prompt.set_question(texts::kQuitQuestion);
      if (prompt.ask()) break;
    } else if (chosen == 1 || chosen == 2) {
      // Each visit gets a new list window, which is gone again before the main menu runs.
      toolkit::MenuWindow list(tk);
      run_board_list(context, chosen == 1 ? store::BoardKind::message : store::BoardKind::file,
                     list);
    }
  }

  // The toolkit is shut down and the menu closed before the saved cells go back, so that neither
  // draws over the restored screen. The full region is selected before the cursor is placed, and
  // present comes last to show the result.
  tk.shut_down();
  records.message_boards.set_print({});
  records.file_boards.set_print({});
  menu.close();
  screen.write_cells(whole, saved);
  screen.select_region(1, 1, platform::Screen::columns, screen.rows());
  screen.place_cursor(1, saved_row);
  screen.set_cursor_shape(platform::CursorShape::normal);
  tk.console().present();
  return 0;
}

}  // namespace maint
