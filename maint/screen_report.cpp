/*
 * Shows a run's reports on the screen, holding one progress window from begin to end; progress
 * calls outside that span are dropped.
 */
#include "maint/screen_report.h"

#include "toolkit/message_window.h"

namespace maint {

void ScreenReport::begin(std::string_view title, std::int64_t total) {
  // Closes the old window before the new one is drawn; the assignment alone would build the new
  // one first.
  progress_.reset();
  progress_ = std::make_unique<StepProgress>(toolkit_, title, total);
}

void ScreenReport::set_total(std::int64_t total) {
  if (progress_) progress_->set_total(total);
}

void ScreenReport::step(std::int64_t done) {
  if (progress_) progress_->step(done);
}

void ScreenReport::end() {
  progress_.reset();
}

void ScreenReport::notice(const engine::Message& message) {
  toolkit::show_notice(toolkit_, engine::text_of(message));
}

void ScreenReport::error(const engine::Message& message) {
  toolkit::show_error(toolkit_, engine::text_of(message));
}

}  // namespace maint
