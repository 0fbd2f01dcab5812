// The console's two keyboard views over one stream of backend events.
#include "platform/console_device.h"

#include <time.h>

#include <algorithm>

namespace platform {

namespace {

// The six redefinable keys in definition order (23-28), and the codes the
// PC-9801's DOS gives them before any redefinition.
constexpr std::uint8_t redefinable_keys[6] = {key::ins,  key::del,   key::up,
                                              key::left, key::right, key::down};
// In the order of redefinable_keys, since both are read with the same index. Bytes not given are
// zero and end the definition, so the first entry delivers two bytes and the others one.
constexpr KeyDefinition pc9801_definitions[6] = {
    {0x1B, 0x50}, {0x7F}, {0x0B}, {0x08}, {0x0C}, {0x0A},
};

// Index into definitions_, or -1 for a key that cannot be redefined.
int definition_index(std::uint8_t key_number) {
  for (int i = 0; i < 6; ++i)
    if (redefinable_keys[i] == key_number) return i;
  return -1;
}

// Bytes of the keys that type nothing themselves.
std::string special_key_bytes(std::uint8_t key_number) {
  switch (key_number) {
    case key::ret:
      return "\r";
    case key::esc:
      return "\x1B";
    case key::bs:
      return "\b";
    case key::tab:
      return "\t";
    case key::spc:
      return " ";
    default:
      return {};
  }
}

// The monotonic clock keeps a change of the system time from stretching or cutting a wait.
long monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

}  // namespace

// The screen takes its size from the backend, so backend_ must stay declared before screen_ in the
// class.
Console::Console(std::unique_ptr<ConsoleBackend> backend)
    : backend_(std::move(backend)), screen_(backend_->rows()) {
  for (int i = 0; i < 6; ++i) definitions_[i] = pc9801_definitions[i];
  // A start place outside the screen is ignored and leaves the cursor at 1,1.
  screen_.place_cursor(backend_->start_column(), backend_->start_row());
}

void Console::present() {
  backend_->render(screen_);
}

// Both keyboard views wait through here, which is what keeps the screen shown and the shift state
// current before either sees a key.
std::optional<InputEvent> Console::wait_event(int timeout_ms) {
  present();
  std::optional<InputEvent> event = backend_->wait_input(timeout_ms);
  shift_state_ = event ? event->shift : 0;
  return event;
}

std::optional<std::uint8_t> Console::read_key(int timeout_ms) {
  // Drops bytes left over from the console view, such as the second byte of a definition of which
  // only one was read.
  pending_bytes_.clear();
  // A fixed deadline keeps dropped events from extending the wait: with 200 ms, text arriving
  // after 80 ms leaves 120 ms. Once it has passed, the backend is still asked with a time-out of
  // 0.
  const long deadline = monotonic_ms() + timeout_ms;
  for (;;) {
    const int left = static_cast<int>(std::max(deadline - monotonic_ms(), 0L));
    std::optional<InputEvent> event = wait_event(left);
    if (!event) return std::nullopt;
    if (event->key_number != key::none) return event->key_number;
    // Typed text without a key has no key number to report.
  }
}

std::string Console::console_bytes(const InputEvent& event) const {
  const int index = definition_index(event.key_number);
  // A definition takes precedence over the event's own text, so a key defined as all zeros types
  // nothing.
  if (index >= 0) {
    std::string bytes;
    for (std::uint8_t byte : definitions_[index]) {
      if (byte == 0) break;
      bytes += static_cast<char>(byte);
    }
    return bytes;
  }
  if (!event.text.empty()) return event.text;
  return special_key_bytes(event.key_number);
}

bool Console::console_status(int timeout_ms) {
  // Bytes already queued are reported without a wait, so the screen is not shown and the shift
  // state stays as it was.
  if (!pending_bytes_.empty()) return true;
  const long deadline = monotonic_ms() + timeout_ms;
  for (;;) {
    const int left = static_cast<int>(std::max(deadline - monotonic_ms(), 0L));
    std::optional<InputEvent> event = wait_event(left);
    if (!event) return false;
    // One event may give several bytes, which console_input then hands out one by one, or none, in
    // which case the wait goes on.
    for (char byte : console_bytes(*event))
      pending_bytes_.push_back(static_cast<std::uint8_t>(byte));
    if (!pending_bytes_.empty()) return true;
  }
}

std::uint8_t Console::console_input() {
  // Each time-out only starts another round, which also shows the screen again.
  while (!console_status(1000)) {
  }
  const std::uint8_t byte = pending_bytes_.front();
  pending_bytes_.pop_front();
  return byte;
}

KeyDefinition Console::key_definition(int number) const {
  // Numbers 23 to 28 map to indexes 0 to 5, and the check keeps others from reaching outside the
  // array.
  if (number < definition::ins || number > definition::down) return {};
  return definitions_[number - definition::ins];
}

void Console::set_key_definition(int number, const KeyDefinition& bytes) {
  if (number < definition::ins || number > definition::down) return;
  definitions_[number - definition::ins] = bytes;
}

}  // namespace platform

namespace platform {

namespace {
// One flag for the whole process, not tied to a Console object.
bool break_checking_on = true;
}

bool break_checking() {
  return break_checking_on;
}

void set_break_checking(bool on) {
  break_checking_on = on;
}

}  // namespace platform
