// Kept apart from the backend: <term.h> defines the capability names
// (columns, lines ...) as macros.
#define NCURSES_WIDECHAR 1
#include "platform/terminal_type.h"

#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace platform::terminal {

TypeCheck check_terminal_type(int descriptor) {
  int error = 0;
  if (setupterm(nullptr, descriptor, &error) != OK) return TypeCheck::unknown;
  const char* sequence = tigetstr("cup");
  const bool addressable = sequence != nullptr && sequence != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  return addressable ? TypeCheck::usable : TypeCheck::cannot_address_cursor;
}

}  // namespace platform::terminal
