// Kept apart from the backend: <term.h> defines the capability names
// (columns, lines ...) as macros.
#define NCURSES_WIDECHAR 1
#include "platform/terminal_type.h"

#include <ncursesw/curses.h>
#include <ncursesw/term.h>

#include <cstring>
#include <string>

namespace platform::terminal {

TypeCheck check_terminal_type(int descriptor) {
  int error = 0;
  if (setupterm(nullptr, descriptor, &error) != OK) return TypeCheck::unknown;
  const char* sequence = tigetstr("cup");
  const bool addressable = sequence != nullptr && sequence != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  return addressable ? TypeCheck::usable : TypeCheck::cannot_address_cursor;
}

namespace {

// A capability without its padding ($<5>), which only a real delay would give.
std::string sequence(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  std::string result;
  for (const char* c = value; *c != '\0'; ++c) {
    if (c[0] == '$' && c[1] == '<') {
      const char* end = std::strchr(c, '>');
      if (end != nullptr) {
        c = end;
        continue;
      }
    }
    result += *c;
  }
  return result;
}

}  // namespace

ProbeSequences probe_sequences(int descriptor) {
  int error = 0;
  if (setupterm(nullptr, descriptor, &error) != OK) return {};
  ProbeSequences sequences{sequence("smcup"), sequence("rmcup"), sequence("u7")};
  del_curterm(cur_term);
  return sequences;
}

}  // namespace platform::terminal
