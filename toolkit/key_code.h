// Key codes: the PC-9801 key number in the high byte, the shift keys held with
// it in the low byte (0x01 SHIFT, 0x08 GRPH, 0x10 CTRL). Function keys pressed
// with SHIFT or CTRL are folded to the plain function key's number, so that
// SHIFT+F5 is 0x6601 and CTRL+F5 0x6610.
#pragma once

#include <cstdint>

namespace toolkit {

using KeyCode = std::uint16_t;

inline constexpr std::uint8_t shift_bit = 0x01;
inline constexpr std::uint8_t grph_bit = 0x08;
inline constexpr std::uint8_t ctrl_bit = 0x10;

constexpr KeyCode key_code(std::uint8_t key_number, std::uint8_t shift_bits = 0) {
  return static_cast<KeyCode>(key_number << 8 | shift_bits);
}

// Key numbers 0x62 and above become 0x60 | (number & 0x0F).
constexpr std::uint8_t fold_key_number(std::uint8_t key_number) {
  return key_number >= 0x62 ? static_cast<std::uint8_t>(0x60 | (key_number & 0x0F)) : key_number;
}

// The key last read by Toolkit::read_key; every key set test compares with it.
extern KeyCode last_key;

}  // namespace toolkit
