// What the terminal's type (TERM) says it can do, read from terminfo before
// anything is sent to the terminal.
#pragma once

#include "platform/terminal_width.h"

namespace platform::terminal {

enum class TypeCheck {
  usable,
  unknown,                // terminfo has no such type
  cannot_address_cursor,  // no cursor addressing (cup): TERM=dumb, a printing terminal
};

// The type named by TERM, for the terminal open on `descriptor`.
TypeCheck check_terminal_type(int descriptor);

// The sequences of the ambiguous-width probe, as terminfo gives them for the
// type named by TERM; empty ones that it lacks.
ProbeSequences probe_sequences(int descriptor);

}  // namespace platform::terminal
