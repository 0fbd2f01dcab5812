#include "maint/message_maintenance.h"

#include <algorithm>
#include <array>

#include "maint/engine/maintenance_texts.h"
#include "maint/engine/message_prune.h"
#include "maint/recovery.h"
#include "maint/screen_report.h"
#include "platform/home.h"
#include "store/board_directory.h"
#include "store/format.h"
#include "store/message_board_store.h"
#include "toolkit/message_window.h"
#include "toolkit/text_field.h"

namespace maint {

namespace {

using texts::kHeaderUnopenable;
using texts::kNoMessages;
constexpr const char* kTreeNotice = texts::kMessageTreeNotice;
constexpr const char* kRangeLine = "メッセージは %d番～%d番 の %d個登録してあります";
constexpr const char* kCountPrompt = "何個のメッセージを削除しますか >";
using texts::kRangeNotice;

// The count field sits in the dialog's second line, right after the prompt.
constexpr int kDialogColumn = 15, kDialogLine = 10;
constexpr int kFieldColumn = 49, kFieldLine = 12, kFieldWidth = 5;

// How many of the oldest messages to remove: 1 to the message count, or 0
// when the operator cancels or enters nothing.
int ask_removal_count(toolkit::Toolkit& tk, const store::MessageBoardRecord& board) {
  const int count = board.message_count();
  for (;;) {
    toolkit::MessageWindow dialog(tk);
    dialog.add_line(store::format(kRangeLine, board.first_number, board.last_number, count));
    dialog.add_line(kCountPrompt);
    dialog.set_position(kDialogColumn, kDialogLine);
    dialog.redraw();
    toolkit::TextField field(tk, kFieldWidth, "");
    field.set_framed(false);
    field.set_position(kFieldColumn, kFieldLine);
    if (field.edit_text() != 1 || field.text().empty()) return 0;
    const long n = leading_number(field.text());
    if (n >= 1 && n <= count) return static_cast<int>(n);
    toolkit::show_notice(tk, store::format(kRangeNotice, count));
  }
}

std::int16_t number_at(platform::File& headers, long offset) {
  std::array<std::uint8_t, store::kMessageHeaderSize> bytes{};
  if (!headers.seek(offset) || headers.read(bytes.data(), bytes.size()) != bytes.size()) return 0;
  store::MessageHeader header;
  store::decode_record(bytes, header);
  return header.message_number;
}

// The header scan, reading only. Around a run the header file is there (it
// was opened for reading at the start) or has gone with a failed move; the
// shared open for update, which creates a header file that fails to open,
// could then empty the file instead.
void rescan(store::MessageBoardRecord& board) {
  static_cast<store::MessageRange&>(board) = store::MessageRange{};
  auto headers = platform::File::open(store::message_header_path(board), platform::Intent::read);
  if (!headers) return;
  constexpr long kSize = static_cast<long>(store::kMessageHeaderSize);
  board.first_number = number_at(*headers, 0);
  const long size = headers->size();
  if (size >= kSize) {
    board.last_position = static_cast<std::int16_t>(std::min((size - kSize) / kSize, 32767L));
    board.last_number = number_at(*headers, size - kSize);
  }
}

}  // namespace

bool prune_messages(MaintenanceContext& context, int board_number, int n) {
  store::MessageBoardRecord& board = context.message_boards[board_number];
  auto headers = platform::File::open(store::message_header_path(board), platform::Intent::read);
  if (!headers) return false;
  const PrunePlan plan = plan_removal(*headers, board, n);
  ScreenReport report(context.toolkit);
  const bool done = run_prune_phases({context.users, report}, board, plan) == PruneResult::done;
  headers.reset();
  if (done) toolkit::show_notice(context.toolkit, texts::kFinished);
  return done;
}

long leading_number(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    if (value < 1000000000L) value = value * 10 + (text[i] - '0');
  return negative ? -value : value;
}

void maintain_message_board(MaintenanceContext& context, int board_number) {
  toolkit::Toolkit& tk = context.toolkit;
  store::MessageBoardRecord& board = context.message_boards[board_number];
  if (board.is_tree) {
    toolkit::show_notice(tk, kTreeNotice);
    return;
  }
  // While a cut-off run stands, its files are not to be touched again.
  if (const std::string refusal = run_refusal(platform::home_dos_directory()); !refusal.empty()) {
    toolkit::show_notice(tk, refusal);
    return;
  }
  const std::string header_path = store::message_header_path(board);
  auto headers = platform::File::open(header_path, platform::Intent::read);
  if (!headers) {
    const std::string shown = store::message_board_path_shown(board, store::kMessageHeaderFile);
    toolkit::show_error(tk, store::format(kHeaderUnopenable, shown.c_str()));
  } else if (board.first_number == 0) {  // as the scan of the list found it
    toolkit::show_notice(tk, kNoMessages);
  } else {
    rescan(board);
    const int n = ask_removal_count(tk, board);
    if (n > 0) {
      headers.reset();
      prune_messages(context, board_number, n);
    }
  }
  headers.reset();
  rescan(board);
}

}  // namespace maint
