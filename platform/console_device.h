// The platform console: the virtual text screen with a backend that shows it,
// and the keyboard in the two views the programs used on the PC-9801:
//
// - the keyboard BIOS view (read a key, read the shift state): key numbers as
//   the BIOS reports them, function keys with SHIFT or CTRL as 0x82-0x8B and
//   0x92-0x9B;
// - the DOS console view (console status, direct console input): bytes, the
//   typed Shift-JIS text and control codes, with the six redefinable keys
//   delivering their current key definitions.
//
// Waiting never busy-polls: every wait blocks in the backend with a time-out.
// The screen is shown on the backend before each wait and on present().
//
//   platform::Console console(std::make_unique<platform::TestBackend>(25));
//   console.screen().write("ABC");
//   if (auto number = console.read_key(200)) ...
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

#include "platform/console_backend.h"
#include "platform/console_screen.h"

namespace platform {

// A key definition of the DOS key-definition service: up to 6 bytes, the
// bytes after the first NUL unused.
using KeyDefinition = std::array<std::uint8_t, 6>;

// Definition numbers of the six redefinable editing keys.
namespace definition {
inline constexpr int ins = 23;
inline constexpr int del = 24;
inline constexpr int up = 25;
inline constexpr int left = 26;
inline constexpr int right = 27;
inline constexpr int down = 28;
}  // namespace definition

class Console {
 public:
  explicit Console(std::unique_ptr<ConsoleBackend> backend);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  ConsoleBackend& backend() { return *backend_; }

  // Shows the screen now (for output that no key wait follows, such as a
  // progress bar).
  void present();

  // Keyboard BIOS: the next key number, or nothing when none arrived within
  // the time-out. Typed text without a key (a Japanese character) is dropped.
  std::optional<std::uint8_t> read_key(int timeout_ms);
  // The shift keys reported with the key last read; 0 once a wait has passed
  // without a key (a terminal reports modifiers only with a key).
  std::uint8_t shift_state() const { return shift_state_; }

  // DOS console: true when a byte is ready, waiting up to the time-out.
  bool console_status(int timeout_ms);
  // The next byte; waits as long as it takes.
  std::uint8_t console_input();

  // DOS key-definition service for the six editing keys (numbers 23-28; any
  // other number reads as all zero and is not stored). They start with the
  // PC-9801's own codes.
  KeyDefinition key_definition(int number) const;
  void set_key_definition(int number, const KeyDefinition& bytes);

  // The function-key display line: the PC-9801 showed it on the bottom row. A
  // terminal has none; the state is kept so that it can be saved and restored.
  void set_function_key_line(bool shown) { function_key_line_ = shown; }
  bool function_key_line_shown() const { return function_key_line_; }

  long free_memory_kib() { return backend_->free_memory_kib(); }

 private:
  std::optional<InputEvent> wait_event(int timeout_ms);
  std::string console_bytes(const InputEvent& event) const;

  std::unique_ptr<ConsoleBackend> backend_;
  Screen screen_;
  std::uint8_t shift_state_ = 0;
  std::deque<std::uint8_t> pending_bytes_;
  std::array<KeyDefinition, 6> definitions_;
  bool function_key_line_ = false;
};

}  // namespace platform

namespace platform {

// DOS Ctrl-Break checking (function 33h). A terminal in raw mode has no
// Ctrl-Break; the state is kept so that the programs can save, switch and
// restore it as they did on DOS.
bool break_checking();
void set_break_checking(bool on);

}  // namespace platform
