/*
 * Runs the program from the first window to the restored screen. The records and tree keys are
 * made once and lent to the editors through a `SetupContext` of references, so they must outlive
 * the top menu loop. The start and end mirror each other: the screen is read before the toolkit
 * starts up and written back after it has shut down.
 */
#include "setup/setup_program.h"

#include <memory>
#include <vector>

#include "setup/board_tree_editor.h"
#include "setup/channel_editor.h"
#include "setup/leave_prompts.h"
#include "setup/setup_context.h"
#include "setup/system_editor.h"
#include "toolkit/menu_window.h"

namespace setup {

namespace {

// The values are the item numbers of the top menu, so they must keep the order of
// `top_menu_items`.
enum TopMenuItem { system_item = 1, channel_item, message_board_item, file_board_item };

constexpr const char* top_menu_items[] = {
    "システム          KZ     .BIN",
    "チャンネル        CHANNEL.BIN",
    "メッセージボード  MBOARD .BIN  MCHAIN .BIN ",
    "ファイルボード    FBOARD .BIN  FCHAIN .BIN ",
};

// Everything the run holds, made before the top menu. The board trees are
// large, so they live on the heap.
struct Records {
  store::SystemRecord system;  // works out the home directory
  store::ChannelRecords channels;
  std::unique_ptr<store::MessageBoardTree> message_boards =
      std::make_unique<store::MessageBoardTree>();
  std::unique_ptr<store::FileBoardTree> file_boards = std::make_unique<store::FileBoardTree>();
};

// Has to run before an editor opens: the channel editor loads through the name set here, and the
// speeds offered for channel 1 follow the clock.
void name_files(Records& records) {
  records.message_boards->set_file_names("MBOARD.BIN", "MCHAIN.BIN", /*no_scan=*/false);
  records.file_boards->set_file_names("FBOARD.BIN", "FCHAIN.BIN", /*no_scan=*/false);
  records.channels.name_file();  // also reads the serial clock
}

void build_tree_keys(TreeEditorKeys& keys) {
  keys.d.add_names("D");
  keys.k.add_names("K");
  keys.del.add_names("[DEL]");
  keys.ins.add_names("[INS]");
}

// The system and channel editors are built for a single visit and destroyed on return; what lasts
// between visits is in the context's records.
void run_editor(SetupContext& context, int item) {
  switch (item) {
    case system_item: {
      SystemEditor editor(context.toolkit, context.system);
      editor.prepare();
      editor.run();
      break;
    }
    case channel_item: {
      ChannelEditor editor(context.toolkit, context.channels);
      editor.prepare();
      editor.run();
      break;
    }
    case message_board_item:
      run_board_tree_editor(context, store::BoardKind::message);
      break;
    case file_board_item:
      run_board_tree_editor(context, store::BoardKind::file);
      break;
  }
}

}  // namespace

int run_setup_program(toolkit::Toolkit& toolkit) {
  auto records = std::make_unique<Records>();

  // The first window of the run takes the screen metrics and the start row.
  auto top_menu = std::make_unique<toolkit::MenuWindow>(toolkit);
  // Read only now, because creating the top menu is what sets the screen metrics.
  const int work_rows = toolkit.work_rows();
  const platform::Rectangle work_area{1, 1, platform::Screen::columns, work_rows};
  std::vector<platform::Cell> saved_screen = toolkit.screen().read_cells(work_area);

  toolkit.start_up();
  // The chain files' error marks, shown over the screen instead of going
  // unseen behind it.
  const auto over_screen = [&toolkit](std::string_view text) { toolkit.print_over_screen(text); };
  // Set before `name_files` and the editors use the trees, so their messages already go through
  // the toolkit.
  records->message_boards->set_print(over_screen);
  records->file_boards->set_print(over_screen);
  TreeEditorKeys tree_keys;
  build_tree_keys(tree_keys);
  name_files(*records);

  toolkit.draw_title_line(program_title, program_label, program_version, program_notice);
  toolkit.request_status_repaint();
  toolkit.paint_idle_lines();

  for (const char* item : top_menu_items) top_menu->add_item(item);
  top_menu->set_position(3, 3);

  SetupContext context{
      toolkit,  records->system, records->channels, *records->message_boards, *records->file_boards,
      tree_keys};
  for (;;) {
    const int chosen = top_menu->run_for_item_number();
    if (chosen != -1) {
      run_editor(context, chosen);
      continue;
    }
    // A no, like the return from an editor, leads back to the top menu.
    if (ask_yes_no(toolkit, "終了していいですか")) break;
  }

  toolkit.shut_down();
  top_menu->close();
  platform::Screen& screen = toolkit.screen();
  // Comes after the menu is closed, so that nothing of the menu is left over the restored cells.
  screen.write_cells(work_area, saved_screen);
  saved_screen.clear();
  // Opens the whole work area again before the cursor goes to the row where the program started;
  // `present` then follows the last change.
  screen.select_region(1, 1, platform::Screen::columns, work_rows);
  screen.place_cursor(1, toolkit.start_row());
  toolkit.console().present();
  top_menu.reset();
  return 0;
}

}  // namespace setup
