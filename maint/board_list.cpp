#include "maint/board_list.h"

#include <cstdlib>

#include "maint/engine/maintenance_texts.h"
#include "maint/file_maintenance.h"
#include "maint/message_maintenance.h"
#include "store/format.h"
#include "toolkit/message_window.h"
#include "toolkit/progress_window.h"
#include "toolkit/yes_no_prompt.h"

namespace maint {

namespace {

// Counted from one: 36 bytes of drawn text come first, so the number starts at index 36. This has
// to agree with the format in screen_line.
constexpr std::size_t kNumberColumn = 37;
constexpr int kLoadColumn = 12, kLoadLine = 10;

constexpr const char* kMessageLoadTitle = "メッセージボードデータ読み込み";
constexpr const char* kMessageUnreadable = "メッセージボードデータが読めないので異常終了します";
constexpr const char* kFileUnreadable = "ファイルボードデータが読めないので異常終了します";

store::BoardTree& tree_of(MaintenanceContext& context, store::BoardKind kind) {
  if (kind == store::BoardKind::message) return context.message_boards;
  return context.file_boards;
}

}  // namespace

std::vector<std::string> message_board_lines(const store::MessageBoardTree& boards) {
  std::vector<std::string> lines;
  for (const BoardListLine& line : message_board_list(boards))
    lines.push_back(screen_line(line, store::BoardKind::message));
  return lines;
}

std::vector<std::string> file_board_lines(const store::FileBoardTree& boards) {
  std::vector<std::string> lines;
  for (const BoardListLine& line : file_board_list(boards))
    lines.push_back(screen_line(line, store::BoardKind::file));
  return lines;
}

// Takes four bytes, the three-column number and its colon. strtol skips the leading blanks and
// stops at the colon, so "  7:" gives 7. Without a digit `end` stays at the start and the result
// is -1, as it is for a line too short to reach the column.
int board_number_of_line(std::string_view line) {
  if (line.size() < kNumberColumn) return -1;
  const std::string number(line.substr(kNumberColumn - 1, 4));
  char* end = nullptr;
  const long n = std::strtol(number.c_str(), &end, 10);
  return end != number.c_str() && store::is_board_number(static_cast<int>(n)) ? static_cast<int>(n)
                                                                              : -1;
}

bool load_board_tree(MaintenanceContext& context, store::BoardKind kind) {
  toolkit::ProgressWindow progress(context.toolkit);
  if (kind == store::BoardKind::message) progress.set_title(kMessageLoadTitle);
  progress.set_total(store::kBoardCount);
  progress.set_position(kLoadColumn, kLoadLine);
  store::BoardTree& tree = tree_of(context, kind);
  // The result is the place where reading failed, or kBoardCount when all records were read. The
  // window is first drawn at place 1, so a failure at place 0 shows no progress.
  const int failed_at = tree.read_all_records([&](int n) {
    if (n == 1) progress.redraw();
    if (n >= 1) progress.update(n);
  });
  // Closed before the result is looked at, so that the error box does not appear over a progress
  // window still open.
  progress.close();
  if (failed_at < store::kBoardCount) {
    toolkit::show_error(context.toolkit,
                        kind == store::BoardKind::message ? kMessageUnreadable : kFileUnreadable);
    return false;
  }
  // A broken chain file has printed its error; the list shows what was read.
  tree.read_chain_file();
  return true;
}

void run_board_list(MaintenanceContext& context, store::BoardKind kind,
                    toolkit::MenuWindow& window) {
  if (!load_board_tree(context, kind)) return;
  toolkit::Toolkit& tk = context.toolkit;
  const int rows = tk.work_rows();
  window.set_position(1, 2);
  window.set_content_size(80, rows - 4);
  window.set_maximum_size(80, rows - 2);
  std::vector<BoardListLine> lines;
  // Replaces `lines` and the window's items in one go, so item k always stands for lines[k - 1].
  // The position is kept while clearing and restored only once the new items are in, which leaves
  // the operator on the same line.
  auto build = [&] {
    window.clear_items_keeping_position();
    lines = kind == store::BoardKind::message ? message_board_list(context.message_boards)
                                              : file_board_list(context.file_boards);
    for (const BoardListLine& line : lines) window.add_item(screen_line(line, kind));
    window.restore_position();
    window.redraw_highlight();
  };
  build();
  toolkit::NamedKeySets& keys = tk.keys();
  for (;;) {
    tk.read_key();
    if (keys.cancel.matches()) {
      toolkit::YesNoPrompt prompt(tk);
      prompt.set_question(texts::kQuitQuestion);
      // Answering no falls through to the next key with the list unchanged.
      if (prompt.ask()) break;
    } else if (keys.select.matches()) {
      // Items count from one and the index from zero, hence the range check before subtracting.
      // Item 1 is the top tree, so maintenance can be called with place 0 and with trees as well
      // as with boards.
      const int item = window.item_number();
      if (item >= 1 && item <= static_cast<int>(lines.size())) {
        const int board = lines[static_cast<std::size_t>(item) - 1].number;
        if (kind == store::BoardKind::message)
          maintain_message_board(context, board);
        else
          maintain_file_board(context, board);
      }
      build();
    } else {
      window.navigate();
    }
  }
  window.close();
}

}  // namespace maint
