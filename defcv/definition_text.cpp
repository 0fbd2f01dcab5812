#include "defcv/definition_text.h"

#include <algorithm>
#include <cstdio>

namespace defcv {

namespace {

constexpr char kCtrlZ = 0x1A;

// CR LF becomes LF (a lone CR stays); a Ctrl-Z ends the text.
std::string as_read_in_text_mode(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find(kCtrlZ));
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t crlf; (crlf = bytes.find("\r\n")) != std::string_view::npos;) {
    text.append(bytes.substr(0, crlf));
    bytes.remove_prefix(crlf + 1);
  }
  text.append(bytes);
  return text;
}

}  // namespace

DefinitionText DefinitionText::from_sjis(std::string_view file_bytes) {
  DefinitionText text;
  text.bytes = as_read_in_text_mode(file_bytes);
  return text;
}

DefinitionText DefinitionText::from_utf8(std::string_view file_bytes) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (file_bytes.starts_with(kByteOrderMark)) file_bytes.remove_prefix(kByteOrderMark.size());
  DefinitionText text;
  text.bytes = platform::utf8_to_sjis_checked(as_read_in_text_mode(file_bytes), text.problems);
  return text;
}

int DefinitionCursor::get() {
  if (position_ == text_.size()) {
    eof_ = true;
    return EOF;
  }
  return static_cast<unsigned char>(text_[position_++]);
}

void DefinitionCursor::unget(int c) {
  if (c == EOF || position_ == 0) return;
  --position_;
  eof_ = false;
}

std::string_view DefinitionCursor::read_line(std::size_t max_bytes) {
  std::string_view rest = text_.substr(position_, max_bytes);
  std::size_t line_end = rest.find('\n');
  std::string_view line = line_end == std::string_view::npos ? rest : rest.substr(0, line_end + 1);
  position_ += line.size();
  // fgets stops at the end only after trying to read past it.
  if (line.size() < max_bytes && (line.empty() || line.back() != '\n')) eof_ = true;
  return line;
}

}  // namespace defcv
