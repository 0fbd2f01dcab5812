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

#include "platform/text_file.h"

namespace defcv {

class Converter;

class DefinitionReader {
 public:
  static constexpr std::size_t kMaxLineBytes = 255;

  DefinitionReader(const Converter& converter, std::unique_ptr<platform::TextReader> file);

  // Fetches one line and tokenizes it; the caller looks at the key token.
  void read_keyword_line();
  // Fetches lines until one has a key token, which becomes the value token;
  // false at the end of the file, with both tokens empty.
  bool next_positional_line_end_allowed();
  // The same, but the end of the file ends the run.
  void next_positional_line();
  // '+' or '-' when the next character is one (it is consumed), else 0.
  char peek_list_mark();
  bool at_end() const { return file_->eof(); }

  const std::string& key() const { return key_; }
  const std::string& value() const { return value_; }
  std::uint16_t line_number() const { return line_number_; }
  std::uint16_t error_count() const { return error_count_; }

  void error(std::string_view text);
  void warning(std::string_view text);
  [[noreturn]] void fatal_error(std::string_view text);

  // Value parsers: each reads the value token; on bad input it reports an
  // error and returns the error result.
  int parse_switch();  // on 1, off 0; error -1
  // A switch as a flag byte: an error counts as on (nothing is written then).
  std::uint8_t parse_switch_flag() { return parse_switch() == 0 ? 0 : 1; }
  int parse_plus_minus();           // '-' 1, '+' 0; error -1
  std::int16_t parse_integer();     // error -1
  std::int32_t parse_long();        // error -1
  std::uint32_t parse_hex();        // error 0xFFFFFFFF
  std::string parse_text();         // the value token itself
  std::string parse_directory();    // one trailing backslash removed
  std::uint32_t parse_timetable();  // bit h for hour h; error all bits set
  int parse_level();                // 1-7; error -1
  std::uint8_t parse_drive();       // 'A'-'Z'; error 0xFF

  // The tokenizer on its own, for a line without its line end.
  void tokenize(std::string_view line);

 private:
  void fetch_line();
  void message(const char* kind, std::string_view text) const;

  const Converter& converter_;
  std::unique_ptr<platform::TextReader> file_;
  std::string line_;
  std::string key_;
  std::string value_;
  std::uint16_t line_number_ = 0;
  std::uint16_t error_count_ = 0;
};

}  // namespace defcv
