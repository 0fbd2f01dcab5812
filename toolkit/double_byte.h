// Shift-JIS character boundaries, so that no routine of the toolkit cuts a
// double-byte character in half. Lead bytes are 0x81-0x9F and 0xE0-0xFC, trail
// bytes 0x40-0x7E and 0x80-0xFC; 0xA1-0xDF are single-byte katakana.
#pragma once

#include <string_view>

namespace toolkit {

// Walks `text` from index 0 by characters (a lead byte with a trail byte is
// one character of two bytes, any other byte one of one byte; a lead byte
// without a trail byte ends the walk). True when n >= 0, the walk reaches
// exactly n and the byte at n is a lead byte.
bool double_byte_starts_at(std::string_view text, int n);

// The longest start of `text` of at most `width` bytes that does not end in
// the first half of a double-byte character.
std::string_view fit_to_width(std::string_view text, int width);

}  // namespace toolkit
