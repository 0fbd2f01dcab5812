// Reading DOS text files: CR LF becomes "\n", a lone CR stays, Ctrl-Z (0x1A)
// ends the file. read_line behaves exactly like fgets with room for max_bytes.
#include "platform/text_file.h"

namespace platform {

namespace {

constexpr int ctrl_z = 0x1A;

}  // namespace

std::unique_ptr<TextReader> TextReader::open(std::string_view dos_path) {
  std::unique_ptr<File> file = File::open(dos_path, Intent::read);
  if (!file) return nullptr;
  return std::unique_ptr<TextReader>(new TextReader(std::move(file)));
}

int TextReader::next_byte() {
  if (lookahead_ != EOF) {
    const int c = lookahead_;
    lookahead_ = EOF;
    return c;
  }
  if (ended_) return EOF;
  const int c = file_->get();
  if (c == EOF || c == ctrl_z) {
    ended_ = true;
    return EOF;
  }
  return c;
}

int TextReader::get() {
  if (pushed_back_ != EOF) {
    const int c = pushed_back_;
    pushed_back_ = EOF;
    return c;
  }
  const int c = next_byte();
  if (c == EOF) {
    eof_ = true;
  } else if (c == '\r') {
    const int after = next_byte();
    if (after == '\n') return '\n';
    lookahead_ = after;
  }
  return c;
}

void TextReader::unget(int c) {
  if (c == EOF) return;
  pushed_back_ = c;
  eof_ = false;
}

bool TextReader::read_line(std::string& line, std::size_t max_bytes) {
  line.clear();
  while (line.size() < max_bytes) {
    const int c = get();
    if (c == EOF) break;
    line += static_cast<char>(c);
    if (c == '\n') break;
  }
  return !line.empty();
}

}  // namespace platform
