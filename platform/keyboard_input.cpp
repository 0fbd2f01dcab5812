// The PC-9801 keyboard layout as a table: which key produces each printable
// ASCII character (shifted or not), and the keys of the control characters.
#include "platform/keyboard_input.h"

#include <array>

#include "platform/sjis_bytes.h"

namespace platform {

namespace {

struct KeyCharacters {
  std::uint8_t key_number;
  const char* characters;  // the characters this key types, with and without SHIFT
};

// The JIS layout of the PC-9801 keyboard; letters stand for both cases.
constexpr KeyCharacters layout[] = {
    {0x01, "1!"},  {0x02, "2\""}, {0x03, "3#"}, {0x04, "4$"}, {0x05, "5%"}, {0x06, "6&"},
    {0x07, "7'"},  {0x08, "8("},  {0x09, "9)"}, {0x0A, "0"},  {0x0B, "-="}, {0x0C, "^~"},
    {0x0D, "\\|"}, {0x10, "Qq"},  {0x11, "Ww"}, {0x12, "Ee"}, {0x13, "Rr"}, {0x14, "Tt"},
    {0x15, "Yy"},  {0x16, "Uu"},  {0x17, "Ii"}, {0x18, "Oo"}, {0x19, "Pp"}, {0x1A, "@`"},
    {0x1B, "[{"},  {0x1D, "Aa"},  {0x1E, "Ss"}, {0x1F, "Dd"}, {0x20, "Ff"}, {0x21, "Gg"},
    {0x22, "Hh"},  {0x23, "Jj"},  {0x24, "Kk"}, {0x25, "Ll"}, {0x26, ";+"}, {0x27, ":*"},
    {0x28, "]}"},  {0x29, "Zz"},  {0x2A, "Xx"}, {0x2B, "Cc"}, {0x2C, "Vv"}, {0x2D, "Bb"},
    {0x2E, "Nn"},  {0x2F, "Mm"},  {0x30, ",<"}, {0x31, ".>"}, {0x32, "/?"}, {0x33, "_"},
    {0x34, " "},
};

// Key number of every ASCII byte; key::none where no key types it.
constexpr std::array<std::uint8_t, 128> make_character_keys() {
  std::array<std::uint8_t, 128> keys{};
  keys.fill(key::none);
  for (const KeyCharacters& entry : layout)
    for (const char* c = entry.characters; *c != '\0'; ++c)
      keys[static_cast<unsigned char>(*c)] = entry.key_number;
  // Control characters: the editing keys, else CTRL with the letter's key.
  for (unsigned char c = 0x01; c <= 0x1A; ++c) keys[c] = keys['A' + c - 1];
  keys['\t'] = key::tab;
  keys['\r'] = key::ret;
  keys['\n'] = key::ret;
  keys['\b'] = key::bs;
  keys[0x7F] = key::bs;
  keys[0x1B] = key::esc;
  return keys;
}

constexpr std::array<std::uint8_t, 128> character_keys = make_character_keys();

}  // namespace

InputEvent event_for_character(unsigned char byte) {
  if (byte >= 0x80) return {key::none, 0, std::string(1, static_cast<char>(byte))};
  InputEvent event{character_keys[byte], 0, {}};
  switch (byte) {
    case '\r':
    case '\n':
      event.text = "\r";
      break;
    case 0x7F:
      event.text = "\b";
      break;
    case '\t':
    case '\b':
    case 0x1B:
      event.text = std::string(1, static_cast<char>(byte));
      break;
    default:
      if (byte >= 0x01 && byte <= 0x1A) event.shift = shift::ctrl;
      if (event.key_number != key::none) event.text = std::string(1, static_cast<char>(byte));
  }
  return event;
}

std::vector<InputEvent> events_for_text(std::string_view sjis) {
  std::vector<InputEvent> events;
  for (std::size_t i = 0; i < sjis.size(); ++i) {
    if (is_lead_byte(sjis[i])) {
      if (i + 1 < sjis.size()) events.push_back({key::none, 0, std::string(sjis.substr(i, 2))});
      ++i;
      continue;
    }
    InputEvent event = event_for_character(static_cast<unsigned char>(sjis[i]));
    if (event.key_number != key::none || !event.text.empty()) events.push_back(std::move(event));
  }
  return events;
}

}  // namespace platform
