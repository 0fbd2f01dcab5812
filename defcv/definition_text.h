// A definition file in memory, as the reader takes it: Shift-JIS bytes (from
// UTF-8 when the file is read as UTF-8) with CR LF turned into LF and nothing
// after a Ctrl-Z, as DOS text mode reads; and the places whose characters had
// no Shift-JIS form, each reported once however often the file is read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/encoding.h"

namespace defcv {

struct DefinitionText {
  // The file's bytes as Shift-JIS text.
  static DefinitionText from_sjis(std::string file_bytes);
  // The file's bytes as UTF-8 text (a leading byte order mark is dropped).
  static DefinitionText from_utf8(std::string_view file_bytes);

  std::string bytes;
  std::vector<platform::EncodingProblem> problems;  // offsets into bytes, increasing
  std::size_t problems_reported = 0;                // the first ones, in order
};

// Reads a DefinitionText front to back like a DOS text file.
class DefinitionCursor {
 public:
  explicit DefinitionCursor(const DefinitionText& text) : text_(text.bytes) {}

  int get();          // the next byte, or EOF
  void unget(int c);  // pushes back the byte that get returned
  // Like fgets: at most max_bytes bytes, up to and including a "\n". The line
  // is a view into the text.
  std::string_view read_line(std::size_t max_bytes);
  bool eof() const { return eof_; }  // get met the end since the last unget
  std::size_t position() const { return position_; }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
  bool eof_ = false;
};

}  // namespace defcv
