// Reader of definition files: line fetching with the "#n\r" progress mark,
// the tokenizer (blanks, tabs and ';' end a token outside double quotes; a
// Shift-JIS double-byte character is never split), the positional fetches and
// the list-mark peek, and the value parsers with their messages. Errors are
// counted; with any error the conversion writes nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "defcv/definition_text.h"

namespace defcv {

class Converter;

// The numbers a field takes. A field of n bits takes every number that it holds
// signed or unsigned, so that a value written either way reads back.
struct NumberRange {
  std::int64_t lowest;
  std::int64_t highest;
};
constexpr NumberRange bits_range(int bits) {
  return {-(std::int64_t{1} << (bits - 1)), (std::int64_t{1} << bits) - 1};
}

// The progress mark "#n\r" of line number n, counted up in place: the
// conversion prints one for every line it reads.
class LineMark {
 public:
  std::string_view text() const { return {text_, length_}; }
  // The mark of `number`: one more than the last, or 0 once the count wrapped.
  void count_to(std::uint16_t number);

 private:
  char text_[8] = {'#', '0', '\r'};
  std::size_t length_ = 3;
};

class DefinitionReader {
 public:
  static constexpr std::size_t kMaxLineBytes = 255;

  // Reads `text` from its start; a reader without a text only tokenizes.
  DefinitionReader(const Converter& converter, DefinitionText* text);

  // Fetches one line and tokenizes it; the caller looks at the key token.
  void read_keyword_line();
  // Fetches lines until one has a key token, which becomes the value token;
  // false at the end of the file, with both tokens empty.
  bool next_positional_line_end_allowed();
  // The same, but the end of the file ends the run.
  void next_positional_line();
  // '+' or '-' when the next character is one (it is consumed), else 0.
  char peek_list_mark();
  bool at_end() const { return cursor_.eof(); }

  // The tokens of the last line: views into the text, or into the reader's
  // own buffers for a token that had quotes; valid until the next fetch.
  std::string_view key() const { return key_; }
  std::string_view value() const { return value_; }
  std::uint16_t line_number() const { return line_number_; }
  std::uint16_t error_count() const { return error_count_; }

  void error(std::string_view text);
  void warning(std::string_view text);
  [[noreturn]] void fatal_error(std::string_view text);
  // Reports, as errors, the characters without a Shift-JIS form on lines that
  // no fetch has reached (lines after the last that a conversion reads).
  void report_remaining_problems();

  // Value parsers: each reads the value token; on bad input it reports an
  // error and returns the error result.
  int parse_switch();  // on 1, off 0; error -1
  // A switch as a flag byte: an error counts as on (nothing is written then).
  std::uint8_t parse_switch_flag() { return parse_switch() == 0 ? 0 : 1; }
  int parse_plus_minus();  // '-' 1, '+' 0; error -1
  // Numbers outside the field's range are "Too large number" or "Too short
  // number" (result -1), never wrapped into it. A number that fits is returned
  // in the field's bits (40000 for 16 bits is -25536).
  std::int16_t parse_integer(int bits = 16);         // error -1
  std::int64_t parse_integer_in(NumberRange range);  // error -1
  std::int32_t parse_long();                         // error -1
  std::uint32_t parse_hex(int bits = 32);            // error 0xFFFFFFFF
  std::string parse_text();                          // the value token itself
  std::string parse_directory();                     // one trailing backslash removed
  std::uint32_t parse_timetable();                   // bit h for hour h; error all bits set
  int parse_level();                                 // 1-7; error -1
  std::uint8_t parse_drive();                        // 'A'-'Z'; error 0xFF

  // The tokenizer on its own, for a line without its line end (copied first,
  // so that the tokens outlive it).
  void tokenize(std::string_view line);

 private:
  void fetch_line();
  // Tokenizes a line that lives as long as its tokens are looked at.
  void tokenize_in_place(std::string_view line);
  // Reports the characters without a Shift-JIS form before `end`.
  void report_problems_before(std::size_t end, std::uint16_t line_number);
  // Reports a number outside the range; true when it lies inside.
  bool in_range(std::int64_t number, NumberRange range);
  void message(const char* kind, std::string_view text) const;

  const Converter& converter_;
  DefinitionText* text_;
  DefinitionCursor cursor_;
  std::string_view line_;  // the fetched line, without its line end, in the text
  std::string copied_line_;
  std::string_view key_;
  std::string_view value_;
  std::string unquoted_key_;  // a token with quotes, without them
  std::string unquoted_value_;
  std::uint16_t line_number_ = 0;
  LineMark mark_;  // of line_number_
  std::uint16_t error_count_ = 0;
};

}  // namespace defcv
