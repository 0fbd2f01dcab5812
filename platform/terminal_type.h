// What the terminal's type (TERM) says it can do, read from terminfo before
// anything is sent to the terminal.
#pragma once

namespace platform::terminal {

enum class TypeCheck {
  usable,
  unknown,                // terminfo has no such type
  cannot_address_cursor,  // no cursor addressing (cup): TERM=dumb, a printing terminal
};

// The type named by TERM, for the terminal open on `descriptor`.
TypeCheck check_terminal_type(int descriptor);

}  // namespace platform::terminal
