// The terminal backend: shows the virtual text screen on the controlling
// terminal with ncursesw, on the alternate screen, and turns the terminal's
// keys into PC-9801 key events.
//
// - Cells are shown as Unicode: Shift-JIS through code page 932, the frame
//   cells as ─ │ ╭ ╮ ╰ ╯, single-byte katakana as half-width katakana. A
//   double-byte character always takes its two columns; one the terminal shows
//   one column wide is followed by a blank.
// - The toolkit attribute becomes colours (where the terminal has them and
//   NO_COLOR is not set), reverse, underline and blink.
// - The terminal runs raw: ^C, ^S, ^Q and ^Z arrive as keys, Esc at once.
// - The screen size is taken once; after a resize the whole screen is
//   repainted. While the terminal is smaller than the screen (80 columns and
//   the rows it had at start) it shows a one-line notice instead and takes no
//   key but the resize; the program goes on meanwhile, so a save in progress
//   finishes.
// - SIGTERM, SIGHUP and SIGINT give the terminal back as the normal end does
//   (the alternate screen left, the cursor shown, the terminal's modes
//   restored) before the signal ends the program.
//
//   std::string error;
//   auto backend = platform::TerminalBackend::open(error);
//   if (!backend) { platform::print(error); return 255; }
#pragma once

#include <memory>
#include <string>

#include "platform/console_backend.h"

namespace platform {

class TerminalBackend : public ConsoleBackend {
 public:
  static constexpr int minimum_columns = 80;
  static constexpr int minimum_rows = 20;

  // Opens the controlling terminal (also when standard input is redirected).
  // Null, with a Shift-JIS message ending in a line end, when there is no
  // terminal, it is smaller than 80 x 20, its type is unknown or cannot
  // address the cursor (TERM=dumb); the terminal is then left as it was.
  static std::unique_ptr<TerminalBackend> open(std::string& error);
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  int rows() const override { return rows_; }
  void render(Screen& screen) override;
  std::optional<InputEvent> wait_input(int timeout_ms) override;
  long free_memory_kib() override;

 private:
  struct State;
  TerminalBackend(std::unique_ptr<State> state, int rows);
  bool shows_whole_screen() const;
  void show_too_small();

  std::unique_ptr<State> state_;
  int rows_;
};

}  // namespace platform
