// Keyboard input as the PC-9801 delivered it: each key press is an event with
// the key number the keyboard BIOS reports, the shift keys held with it, and
// the bytes that DOS console input delivers for it. Both backends produce these
// events; the console hands them out as the BIOS view (key numbers) or the DOS
// view (bytes).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// PC-9801 key numbers (the keyboard's scan codes).
namespace key {
inline constexpr std::uint8_t esc = 0x00;
inline constexpr std::uint8_t bs = 0x0E;
inline constexpr std::uint8_t tab = 0x0F;
inline constexpr std::uint8_t ret = 0x1C;
inline constexpr std::uint8_t spc = 0x34;
inline constexpr std::uint8_t xfer = 0x35;
inline constexpr std::uint8_t rlup = 0x36;  // ROLL UP: one page forward
inline constexpr std::uint8_t rldn = 0x37;  // ROLL DOWN: one page back
inline constexpr std::uint8_t ins = 0x38;
inline constexpr std::uint8_t del = 0x39;
inline constexpr std::uint8_t up = 0x3A;
inline constexpr std::uint8_t left = 0x3B;
inline constexpr std::uint8_t right = 0x3C;
inline constexpr std::uint8_t down = 0x3D;
inline constexpr std::uint8_t home = 0x3E;
inline constexpr std::uint8_t help = 0x3F;
inline constexpr std::uint8_t nfer = 0x51;
inline constexpr std::uint8_t f1 = 0x62;  // F1-F10 are 0x62-0x6B
// The keyboard reports a function key pressed with SHIFT as 0x82-0x8B and with
// CTRL as 0x92-0x9B.
inline constexpr std::uint8_t shift_f1 = 0x82;
inline constexpr std::uint8_t ctrl_f1 = 0x92;
inline constexpr std::uint8_t none = 0xFF;  // typed text that no key produced
}  // namespace key

// Bits of the keyboard BIOS shift state (CAPS 0x02 and KANA 0x04 are never set
// here).
namespace shift {
inline constexpr std::uint8_t shift = 0x01;
inline constexpr std::uint8_t grph = 0x08;
inline constexpr std::uint8_t ctrl = 0x10;
}  // namespace shift

struct InputEvent {
  std::uint8_t key_number = key::none;
  std::uint8_t shift = 0;
  // What DOS console input delivers for the event, in Shift-JIS: the typed
  // character, or a control code. The six redefinable keys deliver their
  // current definition instead (see Console).
  std::string text;
};

// The event of one typed single-byte character: a printable ASCII character is
// its key on the PC-9801 keyboard without shift bits (a letter whatever its
// case, the space bar SPC); TAB, CR or LF, BS or DEL (7Fh) and ESC are those
// keys; another control character 01h-1Ah is CTRL with its letter's key.
// Bytes 80h and above (single-byte katakana) are typed text without a key.
InputEvent event_for_character(unsigned char byte);

// Events for a typed Shift-JIS text, one per character (ASCII as above,
// double-byte characters and katakana as text without a key). A lead byte
// without its second byte at the end is left out.
std::vector<InputEvent> events_for_text(std::string_view sjis);

// An event for a special key (no typed text): key number and shift bits.
inline InputEvent event_for_key(std::uint8_t key_number, std::uint8_t shift_bits = 0) {
  return {key_number, shift_bits, {}};
}

}  // namespace platform
