#include "maint/file_maintenance.h"

#include "maint/engine/compaction.h"
#include "maint/engine/maintenance_texts.h"
#include "maint/recovery.h"
#include "maint/screen_report.h"
#include "platform/home.h"
#include "toolkit/message_window.h"

namespace maint {

namespace {

constexpr const char* kTreeNotice = texts::kFileTreeNotice;

}  // namespace

// The number indexes the board tree directly, so the caller must pass one that exists there.
void maintain_file_board(MaintenanceContext& context, int board_number) {
  toolkit::Toolkit& tk = context.toolkit;
  if (context.file_boards[board_number].is_tree) {
    toolkit::show_notice(tk, kTreeNotice);
    return;
  }
  // While a cut-off run stands, its files are not to be touched again.
  if (const std::string refusal = run_refusal(platform::home_dos_directory()); !refusal.empty()) {
    toolkit::show_notice(tk, refusal);
    return;
  }
  ScreenReport report(tk);
  // The closing notice belongs to a completed run only; errors on the way reach the operator
  // through the report.
  if (compact_file_board(context.file_boards, board_number, report) == CompactionResult::done)
    toolkit::show_notice(tk, texts::kFinished);
}

}  // namespace maint
