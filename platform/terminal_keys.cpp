// The key map from the terminal to the PC-9801 keyboard, as tables: plain
// special keys, the function keys with their modifier ranges, and the
// modified cursor keys named by terminfo's extended capabilities.
#define NCURSES_WIDECHAR 1
#include "platform/terminal_keys.h"

#include <ncursesw/curses.h>

#include <cstdlib>
#include <map>
#include <string>

#include "platform/encoding.h"

namespace platform::terminal {

namespace {

struct KeyMapping {
  int code;
  std::uint8_t key_number;
  std::uint8_t shift_bits;
};

constexpr std::uint8_t S = shift::shift;

const KeyMapping special_keys[] = {
    {KEY_UP, key::up, 0},       {KEY_DOWN, key::down, 0},    {KEY_LEFT, key::left, 0},
    {KEY_RIGHT, key::right, 0}, {KEY_NPAGE, key::rlup, 0},   {KEY_PPAGE, key::rldn, 0},
    {KEY_HOME, key::home, 0},   {KEY_END, key::help, 0},     {KEY_IC, key::ins, 0},
    {KEY_DC, key::del, 0},      {KEY_BACKSPACE, key::bs, 0}, {KEY_ENTER, key::ret, 0},
    {KEY_A1, key::home, 0},     {KEY_A3, key::rldn, 0},      {KEY_C1, key::help, 0},
    {KEY_C3, key::rlup, 0},     {KEY_BTAB, key::tab, S},     {KEY_SR, key::up, S},
    {KEY_SF, key::down, S},     {KEY_SLEFT, key::left, S},   {KEY_SRIGHT, key::right, S},
    {KEY_SHOME, key::home, S},  {KEY_SEND, key::help, S},    {KEY_SIC, key::ins, S},
    {KEY_SDC, key::del, S},     {KEY_SNEXT, key::rlup, S},   {KEY_SPREVIOUS, key::rldn, S},
};

// Terminfo names of the cursor and editing keys; with a digit 2-8 appended
// they name the key with modifiers (xterm's convention).
struct ExtendedKey {
  const char* name;
  std::uint8_t key_number;
};
const ExtendedKey extended_keys[] = {
    {"kUP", key::up},    {"kDN", key::down},  {"kLFT", key::left}, {"kRIT", key::right},
    {"kHOM", key::home}, {"kEND", key::help}, {"kIC", key::ins},   {"kDC", key::del},
    {"kNXT", key::rlup}, {"kPRV", key::rldn},
};
// Modifier digit 2-8 as shift bits: 1 + (SHIFT 1 | ALT 2 | CTRL 4).
constexpr std::uint8_t modifier_bits[9] = {0,
                                           0,
                                           shift::shift,
                                           shift::grph,
                                           shift::shift | shift::grph,
                                           shift::ctrl,
                                           shift::shift | shift::ctrl,
                                           shift::grph | shift::ctrl,
                                           shift::shift | shift::grph | shift::ctrl};

std::map<int, KeyMapping>& learned() {
  static std::map<int, KeyMapping> keys;
  return keys;
}

// F1-F12, then the same with SHIFT, CTRL, CTRL+SHIFT, ALT, ALT+SHIFT, twelve
// codes each (xterm's numbering of KEY_F(13) onward). F11 and F12 are XFER and
// NFER; the keyboard reports F1-F10 with SHIFT as 0x82-0x8B, with CTRL as
// 0x92-0x9B.
std::optional<InputEvent> function_key(int number) {
  if (number < 1 || number > 72) return std::nullopt;
  constexpr std::uint8_t range_bits[6] = {0,           shift::shift,
                                          shift::ctrl, shift::ctrl | shift::shift,
                                          shift::grph, shift::grph | shift::shift};
  const int range = (number - 1) / 12;
  const int key = (number - 1) % 12;
  const std::uint8_t bits = range_bits[range];
  std::uint8_t key_number;
  if (key == 10)
    key_number = key::xfer;
  else if (key == 11)
    key_number = key::nfer;
  else if (bits & shift::ctrl)
    key_number = static_cast<std::uint8_t>(key::ctrl_f1 + key);
  else if (bits & shift::shift)
    key_number = static_cast<std::uint8_t>(key::shift_f1 + key);
  else
    key_number = static_cast<std::uint8_t>(key::f1 + key);
  return event_for_key(key_number, bits);
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

int paste_start_code = -1;
int paste_end_code = -1;

// The code ncurses gives `sequence`, bound to a free code first when it has
// none.
int code_for_sequence(const char* sequence) {
  if (const int code = key_defined(sequence); code > 0) return code;
  for (int code = KEY_MAX + 1; code < KEY_MAX + 2000; ++code) {
    char* bound = keybound(code, 0);
    if (bound != nullptr) {
      std::free(bound);
      continue;
    }
    if (define_key(sequence, code) == OK) return code;
    return -1;
  }
  return -1;
}

}  // namespace

void learn_paste_marks() {
  paste_start_code = code_for_sequence("\x1B[200~");
  paste_end_code = code_for_sequence("\x1B[201~");
}

bool is_paste_start(int code) {
  return code > 0 && code == paste_start_code;
}

bool is_paste_end(int code) {
  return code > 0 && code == paste_end_code;
}

std::string pasted_text(std::wstring_view pasted) {
  std::string text;
  for (const wchar_t character : pasted) {
    if (character == L'\r' || character == L'\n') break;
    if (character == L'\t') {
      text += ' ';  // as Tab types in a field
      continue;
    }
    if (character < 0x20 || character == 0x7F || (character >= 0x80 && character < 0xA0)) continue;
    std::string utf8;
    append_utf8(utf8, static_cast<char32_t>(character));
    text += utf8_to_sjis(utf8);
  }
  return text;
}

void learn_modified_keys() {
  for (const ExtendedKey& key : extended_keys) {
    for (int digit = 2; digit <= 8; ++digit) {
      const std::string name = key.name + std::to_string(digit);
      char* sequence = tigetstr(name.c_str());
      if (sequence == nullptr || sequence == reinterpret_cast<char*>(-1)) continue;
      const int code = key_defined(sequence);
      if (code > 0) learned()[code] = {code, key.key_number, modifier_bits[digit]};
    }
  }
}

std::optional<InputEvent> event_for_key_code(int code) {
  for (const KeyMapping& mapping : special_keys)
    if (mapping.code == code) return event_for_key(mapping.key_number, mapping.shift_bits);
  if (code >= KEY_F(1) && code <= KEY_F(72)) return function_key(code - KEY_F0);
  const auto found = learned().find(code);
  if (found != learned().end())
    return event_for_key(found->second.key_number, found->second.shift_bits);
  return std::nullopt;
}

std::optional<InputEvent> event_for_typed(wchar_t character) {
  if (character >= 0 && character < 0x80) {
    InputEvent event = event_for_character(static_cast<unsigned char>(character));
    if (event.key_number == key::none && event.text.empty()) return std::nullopt;
    return event;
  }
  std::string utf8;
  append_utf8(utf8, static_cast<char32_t>(character));
  std::string sjis = utf8_to_sjis(utf8);
  if (sjis.empty()) return std::nullopt;  // not in code page 932
  return InputEvent{key::none, 0, std::move(sjis)};
}

}  // namespace platform::terminal
