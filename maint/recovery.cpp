#include "maint/recovery.h"

#include <optional>

#include "maint/engine/maintenance_journal.h"
#include "maint/engine/maintenance_texts.h"
#include "store/format.h"
#include "toolkit/message_window.h"
#include "toolkit/yes_no_prompt.h"

namespace maint {

namespace {

constexpr const char* kRunLine = "%s  %s 開始";
constexpr const char* kRestoreQuestion = "実行前の状態に戻しますか";
constexpr const char* kRestored = "実行前の状態に戻しました";
constexpr const char* kNotRestored = "%s を戻せませんでした";

}  // namespace

void offer_recovery(toolkit::Toolkit& tk, MaintenanceRecords& records, const std::string& home) {
  store::Journal journal;
  const store::JournalRead read = store::read_journal(home, journal);
  if (read == store::JournalRead::damaged) {
    toolkit::show_error(tk, set_aside_damaged_journal(home));
    return;
  }
  if (read == store::JournalRead::ok && !journal.finished) {
    if (const std::optional<std::string> refused = journal_refusal(home, journal, records, false)) {
      toolkit::show_error(tk, *refused);
      return;
    }
  }
  remove_leftovers(home);
  if (read != store::JournalRead::ok || journal.finished) return;
  toolkit::MessageWindow notice(tk);
  notice.set_frame_colour(toolkit::colour::yellow);
  notice.set_alignment(toolkit::Alignment::centred);
  notice.add_line(texts::kUnfinishedRun);
  notice.add_line(store::format(kRunLine, describe_board(records, journal).c_str(),
                                describe_time(journal.started).c_str()));
  // Above the question, which stands in the middle of the screen.
  notice.set_position((80 - notice.content_width() - 1) / 2,
                      (tk.work_rows() - notice.content_height() - 1) / 2 - 3);
  notice.redraw();
  tk.console().present();  // shown also when the answer was typed ahead
  toolkit::YesNoPrompt prompt(tk);
  prompt.set_question(kRestoreQuestion);
  const bool restore = prompt.ask();
  notice.close();
  if (!restore) return;
  std::string problem;
  if (roll_back(home, journal, problem))
    toolkit::show_notice(tk, kRestored);
  else
    toolkit::show_error(tk, store::format(kNotRestored, problem.c_str()));
}

}  // namespace maint
