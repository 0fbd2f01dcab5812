// The terminal's keys as PC-9801 key events (used by the terminal backend
// only): ncurses key codes, including the modified cursor keys a terminal
// reports as extended keys, and typed characters.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/keyboard_input.h"

namespace platform::terminal {

// Learns the codes ncurses gives the cursor and editing keys with SHIFT, CTRL
// and ALT (GRPH) on this terminal. Call once after the terminal is opened.
void learn_modified_keys();

// The event of an ncurses key code (wget_wch returned KEY_CODE_YES); nothing
// for a key without a PC-9801 counterpart.
std::optional<InputEvent> event_for_key_code(int code);

// The event of a typed character: ASCII by the keyboard layout, any other
// character as Shift-JIS text without a key; nothing when code page 932 has
// no such character.
std::optional<InputEvent> event_for_typed(wchar_t character);

// Bracketed paste: the marks the terminal sends around pasted text become key
// codes of their own. Call once after the terminal is opened.
void learn_paste_marks();
bool is_paste_start(int code);
bool is_paste_end(int code);

// What a paste gives a text field, in Shift-JIS: its first line, a tab as a
// blank, without other control characters and without characters that code
// page 932 does not have, so that nothing pasted acts as a key.
std::string pasted_text(std::wstring_view pasted);

}  // namespace platform::terminal
