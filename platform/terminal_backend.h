// The terminal backend: shows the virtual text screen on the controlling
// terminal with ncursesw, on the alternate screen, and turns the terminal's
// keys into PC-9801 key events.
//
// - Cells are shown as Unicode: Shift-JIS through code page 932, the frame
//   cells as ─ │ ╭ ╮ ╰ ╯, single-byte katakana as half-width katakana. A
//   double-byte character always takes its two columns; one the terminal shows
//   one column wide is followed by a blank. A terminal that shows the
//   ambiguous-width characters two columns wide (asked at start, or
//   KZ_AMBIGUOUS_WIDTH=2) gets those characters without the blank and the
//   frames in its line-drawing set, or in - | + where even that is wide.
// - The toolkit attribute becomes colours (where the terminal has them and
//   NO_COLOR is not set) on an explicit black background, reverse, underline
//   and blink.
// - The terminal runs raw: ^C, ^S, ^Q and ^Z arrive as keys, Esc at once.
// - The screen size is taken once; after a resize the whole screen is
//   repainted. A terminal made smaller than the screen but still at least
//   80 x 20 shows the part of it that fits, moved as far as needed to keep the
//   active window and the cursor in view, and on its last row how many rows
//   are hidden. Below 80 x 20 it shows a one-line notice instead and takes no
//   key but the resize; the program goes on meanwhile, so a save in progress
//   finishes.
// - Pasted text (bracketed paste) goes to a text field only, never as keys;
//   mouse reports and the terminal's other unasked sequences are dropped; the
//   alternate-scroll mode is off, so a mouse wheel sends nothing.
// - A hang-up of the terminal, or the end of its input, ends the program as
//   SIGHUP does.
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
  bool is_usable_size() const;
  int shown_rows() const;
  int first_row_in_view(const Screen& screen, int shown) const;
  void show_too_small();
  void put_notice(int terminal_row, const std::wstring& notice, unsigned attributes);
  void paint_row(const Screen& screen, int row, int terminal_row);
  void end_if_terminal_gone();
  std::optional<InputEvent> read_paste();
  void skip_mouse_report();
  bool skip_unknown_sequence();
  void skip_characters(int count);

  // How long the rest of a paste or of a sequence the terminal sends may take
  // to arrive.
  static constexpr int paste_wait_ms = 500;
  static constexpr int sequence_wait_ms = 50;

  std::unique_ptr<State> state_;
  int rows_;
};

}  // namespace platform
