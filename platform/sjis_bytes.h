// Shift-JIS byte classes and characters, the one definition the whole program
// uses: lead bytes 0x81-0x9F and 0xE0-0xFC start a double-byte character,
// trail bytes 0x40-0x7E and 0x80-0xFC (0x5C included) can be its second byte.
//
// Every walk through a DOS path or a label steps by characters with
// character_length, so that all of them agree: a lead byte followed by a trail
// byte is one character (ソ, 0x83 0x5C, holds no separator), and a lead byte
// with no trail byte after it (at the end, or before a byte such as '/') is a
// character of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/ascii.h"

namespace platform {

constexpr bool is_lead_byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

constexpr bool is_trail_byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// The bytes of the character that starts at `at` (< text.size()): 2 or 1.
constexpr std::size_t character_length(std::string_view text, std::size_t at) {
  return at + 1 < text.size() && is_lead_byte(text[at]) && is_trail_byte(text[at + 1]) ? 2 : 1;
}

// Where the first (or last) single-byte character that is one of `set`
// stands, from `from` on: npos when there is none. The second byte of a
// double-byte character is never found.
constexpr std::size_t find_single_byte(std::string_view text, std::string_view set,
                                       std::size_t from = 0) {
  for (std::size_t i = from; i < text.size(); i += character_length(text, i))
    if (character_length(text, i) == 1 && set.find(text[i]) != std::string_view::npos) return i;
  return std::string_view::npos;
}
constexpr std::size_t find_last_single_byte(std::string_view text, std::string_view set) {
  std::size_t last = std::string_view::npos;
  for (std::size_t i = 0; i < text.size(); i += character_length(text, i))
    if (character_length(text, i) == 1 && set.find(text[i]) != std::string_view::npos) last = i;
  return last;
}

// True when the text ends in a lead byte that is a character of its own: a
// byte joined after it (a backslash) would become its second byte.
constexpr bool ends_in_lone_lead_byte(std::string_view text) {
  std::size_t last = 0;
  for (std::size_t i = 0; i < text.size(); i += character_length(text, i)) last = i;
  return !text.empty() && last == text.size() - 1 && is_lead_byte(text[last]);
}

// Labels and DOS names ignore the case of ASCII letters that are characters of
// their own, never that of the second byte of a double-byte character ("ア",
// 0x83 0x41, is not "ヂ", 0x83 0x61).
inline std::string fold_single_byte_case(std::string_view text) {
  std::string folded(text);
  for (std::size_t i = 0; i < folded.size(); i += character_length(folded, i))
    if (character_length(folded, i) == 1) folded[i] = ascii_lower(folded[i]);
  return folded;
}
constexpr bool equals_ignoring_single_byte_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size();) {
    const std::size_t length = character_length(a, i);
    if (length != character_length(b, i)) return false;
    if (length == 1 ? ascii_lower(a[i]) != ascii_lower(b[i]) : a.substr(i, 2) != b.substr(i, 2))
      return false;
    i += length;
  }
  return true;
}

}  // namespace platform
