#include "defcv/definition_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "defcv/converter.h"
#include "defcv/texts.h"
#include "store/format.h"
#include "store/sjis.h"

namespace defcv {

namespace {

constexpr bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// What a byte does to a token, looked up once per byte.
enum class ByteRole : std::uint8_t { plain, ends_token, quote, lead };

constexpr std::array<ByteRole, 256> kByteRoles = [] {
  std::array<ByteRole, 256> roles{};
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    if (is_blank(c) || c == ';')
      roles[b] = ByteRole::ends_token;
    else if (c == '"')
      roles[b] = ByteRole::quote;
    else if (store::is_lead_byte(static_cast<unsigned char>(b)))
      roles[b] = ByteRole::lead;
  }
  return roles;
}();

ByteRole role_of(char c) {
  return kByteRoles[static_cast<unsigned char>(c)];
}

// One token starting at `pos`: blanks, tabs and ';' end it outside quotes; a
// double quote switches quoting and is not part of the token; a double-byte
// character is taken whole. A token without quotes is a view into the line;
// one with quotes is put together in `unquoted`, a run at a time. Sets `pos`
// to where the token ends; `closed` is false when the line ends inside quotes.
std::string_view next_token(std::string_view line, std::size_t& pos, std::string& unquoted,
                            bool& closed) {
  const std::size_t start = pos;
  std::size_t at = pos;
  std::size_t run = pos;
  bool quoted = false;
  bool had_quotes = false;
  while (at < line.size()) {
    // Plain bytes are most of every token.
    while (at < line.size() && role_of(line[at]) == ByteRole::plain) ++at;
    if (at == line.size()) break;
    switch (role_of(line[at])) {
      case ByteRole::plain:
        ++at;
        continue;
      case ByteRole::lead:
        at += 2;
        continue;
      case ByteRole::quote:
        if (!had_quotes) unquoted.clear();
        had_quotes = true;
        unquoted.append(line.substr(run, at - run));
        quoted = !quoted;
        run = ++at;
        continue;
      case ByteRole::ends_token:
        if (quoted) {
          ++at;
          continue;
        }
        break;
    }
    break;
  }
  at = std::min(at, line.size());  // a lead byte that ends the line
  pos = at;
  closed = !quoted;
  if (!had_quotes) return line.substr(start, at - start);
  unquoted.append(line.substr(run, at - run));
  return unquoted;
}

std::size_t skip_blanks(std::string_view line, std::size_t pos) {
  while (pos < line.size() && is_blank(line[pos])) ++pos;
  return pos;
}

bool ends_line(std::string_view line, std::size_t pos) {
  return pos >= line.size() || line[pos] == ';';
}

}  // namespace

namespace {

const DefinitionText kNoText;

}  // namespace

void LineMark::count_to(std::uint16_t number) {
  if (number == 0) {
    *this = LineMark();
    return;
  }
  // Digits from the last: nines become zeros until one can grow.
  std::size_t i = length_ - 2;
  while (text_[i] == '9') {
    text_[i] = '0';
    if (i == 1) {
      std::memmove(text_ + 2, text_ + 1, length_ - 1);
      text_[1] = '1';
      ++length_;
      return;
    }
    --i;
  }
  ++text_[i];
}

DefinitionReader::DefinitionReader(const Converter& converter, DefinitionText* text)
    : converter_(converter), text_(text), cursor_(text ? *text : kNoText) {}

void DefinitionReader::fetch_line() {
  converter_.print_mark(mark_.text());
  line_ = cursor_.read_line(kMaxLineBytes);
  ++line_number_;
  mark_.count_to(line_number_);
  if (text_ && text_->problems_reported < text_->problems.size())
    report_problems_before(cursor_.position(), line_number_);
  if (!line_.empty() && line_.back() == '\n') line_.remove_suffix(1);
}

void DefinitionReader::report_problems_before(std::size_t end, std::uint16_t line_number) {
  if (!text_ || text_->problems_reported == text_->problems.size()) return;
  std::uint16_t saved = line_number_;
  line_number_ = line_number;
  for (; text_->problems_reported < text_->problems.size(); ++text_->problems_reported) {
    const platform::EncodingProblem& problem = text_->problems[text_->problems_reported];
    if (problem.offset >= end) break;
    if (problem.code_point == platform::EncodingProblem::kMalformed)
      error("Illegal UTF-8 byte");
    else
      error(store::format("Character U+%04X has no Shift-JIS form", problem.code_point));
  }
  line_number_ = saved;
}

void DefinitionReader::report_remaining_problems() {
  if (!text_) return;
  // Line numbers as the fetches would count them, from the last fetched line on.
  std::size_t position = cursor_.position();
  std::uint16_t line_number = line_number_;
  while (text_->problems_reported < text_->problems.size() && position < text_->bytes.size()) {
    std::size_t line_end = text_->bytes.find('\n', position);
    std::size_t end = line_end == std::string::npos ? text_->bytes.size() : line_end + 1;
    end = std::min(end, position + kMaxLineBytes);
    ++line_number;
    report_problems_before(end, line_number);
    position = end;
  }
}

void DefinitionReader::tokenize(std::string_view line) {
  copied_line_.assign(line);
  tokenize_in_place(copied_line_);
}

void DefinitionReader::tokenize_in_place(std::string_view line) {
  key_ = {};
  value_ = {};
  bool closed = true;
  std::size_t pos = skip_blanks(line, 0);
  if (ends_line(line, pos)) return;
  key_ = next_token(line, pos, unquoted_key_, closed);
  if (!closed) {
    error("Unterminated string");
    return;
  }
  pos = skip_blanks(line, pos);
  if (ends_line(line, pos)) return;
  value_ = next_token(line, pos, unquoted_value_, closed);
  if (!closed) error("Unterminated string");
  while (!value_.empty() && is_blank(value_.back())) value_.remove_suffix(1);
}

void DefinitionReader::read_keyword_line() {
  fetch_line();
  tokenize_in_place(line_);
}

bool DefinitionReader::next_positional_line_end_allowed() {
  for (;;) {
    fetch_line();
    if (at_end()) {
      key_ = {};
      value_ = {};
      return false;
    }
    tokenize_in_place(line_);
    if (!key_.empty()) {
      value_ = key_;
      return true;
    }
  }
}

void DefinitionReader::next_positional_line() {
  if (!next_positional_line_end_allowed()) {
    converter_.print(kUnexpectedEnd);
    throw ConverterExit{kExitFatal};
  }
}

char DefinitionReader::peek_list_mark() {
  int c = cursor_.get();
  if (c == '+' || c == '-') return static_cast<char>(c);
  if (c != EOF) cursor_.unget(c);
  return 0;
}

void DefinitionReader::message(const char* kind, std::string_view text) const {
  converter_.print(store::format("%s %s %d: %.*s\n", kind, converter_.definition_name().c_str(),
                                 line_number_, static_cast<int>(text.size()), text.data()));
}

void DefinitionReader::error(std::string_view text) {
  message("Error", text);
  // The count stops at its largest value: wrapping to 0 would let a file with
  // 65536 errors be written as if it had none.
  if (error_count_ < UINT16_MAX) ++error_count_;
}

void DefinitionReader::warning(std::string_view text) {
  message("Warning", text);
}

void DefinitionReader::fatal_error(std::string_view text) {
  error(text);
  throw ConverterExit{kExitFatal};
}

}  // namespace defcv
