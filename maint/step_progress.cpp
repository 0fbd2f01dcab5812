/*
 * Wraps a progress window that is drawn on construction and closed on destruction, with 64-bit
 * counts limited to what the window takes.
 */
#include "maint/step_progress.h"

#include <algorithm>
#include <limits>

namespace maint {

namespace {

// The window counts in 32 bits, as the files the steps work on are measured.
std::int32_t clamp_to_32_bits(std::int64_t value) {
  // Limited before the cast, which could otherwise change the value: 3000000000 becomes
  // 2147483647, and -5 becomes 0.
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(value, 0, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

StepProgress::StepProgress(toolkit::Toolkit& toolkit, std::string_view title, std::int64_t total,
                           int x, int y)
    : window_(toolkit) {
  window_.set_title(title);
  window_.set_total(clamp_to_32_bits(total));
  window_.set_position(x, y);
  window_.redraw();
}

StepProgress::~StepProgress() {
  close();
}

void StepProgress::set_total(std::int64_t total) {
  window_.set_total(clamp_to_32_bits(total));
}

void StepProgress::step(std::int64_t value) {
  // A step that comes after close is ignored.
  if (window_.is_open()) window_.update(clamp_to_32_bits(value));
}

void StepProgress::close() {
  window_.close();
}

}  // namespace maint
