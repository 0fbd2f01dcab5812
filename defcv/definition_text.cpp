#include "defcv/definition_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace defcv {

namespace {

constexpr char kCtrlZ = 0x1A;

// CR LF becomes LF (a lone CR stays); a Ctrl-Z ends the text. In place: the
// text is never longer than the bytes it comes from.
void read_in_text_mode(std::string& bytes) {
  bytes.resize(std::min(bytes.find(kCtrlZ), bytes.size()));
  char* const data = bytes.data();
  std::size_t out = 0;
  std::size_t in = 0;
  auto keep = [&](std::size_t end) {
    std::memmove(data + out, data + in, end - in);
    out += end - in;
  };
  for (std::size_t crlf; (crlf = bytes.find("\r\n", in)) != std::string::npos; in = crlf + 1)
    keep(crlf);
  keep(bytes.size());
  bytes.resize(out);
}

}  // namespace

DefinitionText DefinitionText::from_sjis(std::string file_bytes) {
  DefinitionText text;
  read_in_text_mode(file_bytes);
  text.bytes = std::move(file_bytes);
  return text;
}

DefinitionText DefinitionText::from_utf8(std::string_view file_bytes) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (file_bytes.starts_with(kByteOrderMark)) file_bytes.remove_prefix(kByteOrderMark.size());
  std::string utf8(file_bytes);
  read_in_text_mode(utf8);
  DefinitionText text;
  text.bytes = platform::utf8_to_sjis_checked(utf8, text.problems);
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
