// Shift-JIS byte classes. Lead bytes 0x81-0x9F and 0xE0-0xFC start a double-byte
// character; 0xA1-0xDF are single-byte katakana.
#pragma once

#include <string>
#include <string_view>

#include "platform/sjis_bytes.h"

namespace store {

constexpr bool is_lead_byte(unsigned char c) {
  return platform::is_lead_byte(static_cast<char>(c));
}
constexpr bool is_trail_byte(unsigned char c) {
  return platform::is_trail_byte(static_cast<char>(c));
}

// True when the last byte of `text` is a single-byte character equal to `c`
// (not the second byte of a double-byte character, as in 0x83 0x5C).
bool ends_with_single_byte(std::string_view text, char c);

// A field (a label, a name) as a screen line shows it: a control byte, and a
// lead byte without a trail byte after it in the field, become a blank, so
// that neither moves the cursor nor takes the next byte of the line for its
// second half. The length, and so every column after it, stays.
std::string drawable(std::string_view text);

}  // namespace store
