// What a console backend provides: the screen size taken once at start, a way
// to show the virtual screen, and key events. The terminal backend draws with
// ncursesw; the test backend plays a scripted queue of keys and keeps no
// terminal.
#pragma once

#include <optional>

#include "platform/console_screen.h"
#include "platform/keyboard_input.h"

namespace platform {

class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;

  // Rows of the screen (R + 1), fixed for the run.
  virtual int rows() const = 0;
  // Cursor column and row when the program started, in screen coordinates.
  virtual int start_column() const { return 1; }
  virtual int start_row() const { return 1; }

  // Shows the rows of `screen` that changed (or everything after the terminal
  // was resized), the cursor and its shape, and clears the change marks.
  virtual void render(Screen& screen) = 0;
  // Blocks until a key event arrives or the time-out passes.
  virtual std::optional<InputEvent> wait_input(int timeout_ms) = 0;

  // Free memory for the status line, in KiB.
  virtual long free_memory_kib() = 0;
};

}  // namespace platform
