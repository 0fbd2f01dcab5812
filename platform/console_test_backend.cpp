/*
 * Stands in for a terminal by feeding a queue of scripted events to the console's waits, where an
 * empty entry plays a time-out. Rendering only counts the call and clears the change marks.
 */
#include "platform/console_test_backend.h"

#include "platform/encoding.h"

namespace platform {

void TestBackend::render(Screen& screen) {
  ++renders_;
  screen.clear_changes();
}

std::optional<InputEvent> TestBackend::wait_input(int) {
  if (script_.empty()) {
    // Counts waits in a row on an empty script: with a limit of 3, the fourth throws instead of
    // waiting forever.
    if (++idle_waits_ > idle_limit_) throw ScriptExhausted();
    return std::nullopt;
  }
  idle_waits_ = 0;
  std::optional<InputEvent> event = std::move(script_.front());
  script_.pop_front();
  return event;
}

void TestBackend::push_key(std::uint8_t key_number, std::uint8_t shift_bits) {
  script_.push_back(event_for_key(key_number, shift_bits));
}

void TestBackend::push_event(InputEvent event) {
  script_.push_back(std::move(event));
}

void TestBackend::push_text(std::string_view sjis) {
  for (InputEvent& event : events_for_text(sjis)) script_.push_back(std::move(event));
}

void TestBackend::push_timeouts(int count) {
  for (int i = 0; i < count; ++i) script_.push_back(std::nullopt);
}

std::string row_utf8(const Screen& screen, int row) {
  return sjis_to_utf8(screen.row_text(row));
}

}  // namespace platform
