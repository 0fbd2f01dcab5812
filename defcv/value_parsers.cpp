// The value parsers of the definition reader. Each reads the value token; the
// caller stores whatever comes back, which is harmless on an error because a
// conversion with errors writes nothing.
#include <cstdint>

#include "defcv/definition_reader.h"
#include "platform/ascii.h"
#include "store/format.h"
#include "store/sjis.h"

namespace defcv {

namespace {

// Decimal conversion as atoi does it: leading white space, an optional sign,
// then digits; anything after them is ignored. A number too large for any
// field stays too large instead of wrapping.
std::int64_t decimal_prefix(std::string_view text, bool* has_digits = nullptr) {
  // Above 32 bits, yet far below the limit of 64. Digits are no longer added once the value
  // reaches it, so the result stays under about 1.1e13 and still fails the range tests.
  constexpr std::int64_t kSaturated = std::int64_t{1} << 40;
  std::size_t pos = 0;
  while (pos < text.size() && platform::is_c_space(text[pos])) ++pos;
  bool negative = false;
  // Steps over the sign in either case and remembers only a minus.
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  std::int64_t value = 0;
  std::size_t first_digit = pos;
  for (; pos < text.size() && platform::is_ascii_digit(text[pos]); ++pos)
    if (value < kSaturated) value = value * 10 + (text[pos] - '0');
  // Lets a caller tell "0" from "abc", which both give 0.
  if (has_digits) *has_digits = pos > first_digit;
  return negative ? -value : value;
}

// Tells a written zero from a text without a number, as both convert to 0. Only the first
// character counts: "0" and "0x" pass, "-0" does not.
bool looks_like_zero(std::string_view text) {
  return !text.empty() && text[0] == '0';
}

// Returns -1 for anything else, so callers can use >= 0 as the test for a digit.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  char lower = platform::ascii_lower(c);
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return -1;
}

}  // namespace

// The -1 comes with a recorded error; a caller that only tests for non-zero sees it as on.
int DefinitionReader::parse_switch() {
  if (platform::equals_ignoring_ascii_case(value_, "on")) return 1;
  if (platform::equals_ignoring_ascii_case(value_, "off")) return 0;
  error("Switch must be 'on' or 'off'");
  return -1;
}

// Minus is the 1 here and plus the 0.
int DefinitionReader::parse_plus_minus() {
  if (value_ == "-") return 1;
  if (value_ == "+") return 0;
  error("Must be '+' or '-'");
  return -1;
}

// Records at most one error for a number; both limits are themselves allowed.
bool DefinitionReader::in_range(std::int64_t number, NumberRange range) {
  if (number > range.highest) {
    error("Too large number");
    return false;
  }
  if (number < range.lowest) {
    error("Too short number");
    return false;
  }
  return true;
}

// -1 is both the error result and a possible value, so only the reader's error count tells them
// apart. "12abc" gives 12, "abc" an error.
std::int64_t DefinitionReader::parse_integer_in(NumberRange range) {
  std::int64_t number = decimal_prefix(value_);
  if (number == 0 && !looks_like_zero(value_)) {
    error(store::format("Illegal integer '%s'", std::string(value_).c_str()));
    return -1;
  }
  return in_range(number, range) ? number : -1;
}

// A number above 32767 that passes the range comes back negative, and the caller's cast to an
// unsigned 16-bit type restores it: 40000 becomes -25536 and then 40000 again.
std::int16_t DefinitionReader::parse_integer(int bits) {
  return static_cast<std::int16_t>(parse_integer_in(bits_range(bits)));
}

// Follows the steps of parse_integer_in with its own error text and a fixed width of 32 bits.
std::int32_t DefinitionReader::parse_long() {
  std::int64_t number = decimal_prefix(value_);
  if (number == 0 && !looks_like_zero(value_)) {
    error(store::format("Illegal long '%s'", std::string(value_).c_str()));
    return -1;
  }
  return in_range(number, bits_range(32)) ? static_cast<std::int32_t>(number) : -1;
}

// As %x scans: white space, an optional sign, an optional 0x, hex digits.
std::uint32_t DefinitionReader::parse_hex(int bits) {
  std::string_view text = value_;
  std::size_t pos = 0;
  while (pos < text.size() && platform::is_c_space(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  // The prefix is skipped only when a hex digit follows: "0x1f" gives 31, while "0x" alone is read
  // as the digit 0 and ends at the x.
  if (pos + 2 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X') &&
      hex_digit(text[pos + 2]) >= 0)
    pos += 2;
  constexpr std::int64_t kSaturated = std::int64_t{1} << 40;
  std::int64_t number = 0;
  std::size_t first_digit = pos;
  // Stops adding digits at the same limit as the decimal conversion, so a long number is refused
  // as too large and cannot wrap into the range.
  for (; pos < text.size() && hex_digit(text[pos]) >= 0; ++pos)
    if (number < kSaturated) number = number * 16 + hex_digit(text[pos]);
  // Tests the position and not the value, so a written zero is accepted.
  if (pos == first_digit) {
    error(store::format("Illegal hex '%s'", std::string(value_).c_str()));
    return 0xFFFFFFFFu;
  }
  if (negative) number = -number;
  return in_range(number, bits_range(bits)) ? static_cast<std::uint32_t>(number) : 0xFFFFFFFFu;
}

std::string DefinitionReader::parse_text() {
  return std::string(value_);
}

std::string DefinitionReader::parse_directory() {
  std::string directory(value_);
  // In Shift JIS the second byte of a character can equal the backslash, and removing that one
  // would cut the character in half. Only one backslash is dropped.
  if (store::ends_with_single_byte(directory, '\\')) directory.pop_back();
  return directory;
}

// Character n sets bit n, so "0011" gives 0xC. A wrong length is only a warning: missing hours
// stay 0 and characters after the 24th are ignored.
std::uint32_t DefinitionReader::parse_timetable() {
  constexpr std::size_t kHours = 24;
  if (value_.size() < kHours)
    warning(store::format("Short timetable '%s'", std::string(value_).c_str()));
  else if (value_.size() > kHours)
    warning(store::format("Long timetable '%s'", std::string(value_).c_str()));
  std::uint32_t mask = 0;
  for (std::size_t hour = 0; hour < kHours && hour < value_.size(); ++hour) {
    if (value_[hour] == '1') {
      mask |= 1u << hour;
    } else if (value_[hour] != '0') {
      error("Timetable must be 1 or 0");
      return 0xFFFFFFFFu;
    }
  }
  return mask;
}

// Asks for digits explicitly, so "0" gets the range message and "abc" the one about a missing
// integer.
int DefinitionReader::parse_level() {
  bool has_digits = false;
  std::int64_t number = decimal_prefix(value_, &has_digits);
  if (!has_digits) {
    error("Integer expected");
    return -1;
  }
  if (number < 1 || number > 7) {
    error("Level must be 1-7");
    return -1;
  }
  return static_cast<int>(number);
}

std::uint8_t DefinitionReader::parse_drive() {
  // A value that is not exactly one character becomes a zero byte, which fails both letter tests
  // and ends in the error below.
  char letter = value_.size() == 1 ? value_[0] : '\0';
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter >= 'A' && letter <= 'Z') return static_cast<std::uint8_t>(letter);
  error("Drive must be 'A'-'Z'");
  return 0xFF;
}

}  // namespace defcv
