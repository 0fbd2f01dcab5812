// Text files as DOS wrote them: lines end in CR LF on disk. Reading accepts CR LF
// and LF and hands out lines ending in "\n"; a Ctrl-Z byte ends the file, as in
// DOS text mode. Writing turns every "\n" into CR LF; a written file replaces
// the old one whole when it is closed (platform/safe_save.h), never before.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace platform {

class TextReader {
 public:
  static std::unique_ptr<TextReader> open(std::string_view dos_path);

  int get();          // next byte, or EOF
  void unget(int c);  // pushes back one byte read by get
  // Like fgets: reads at most max_bytes bytes, up to and including a "\n".
  // Returns false, with `line` empty, when the end was reached before any byte.
  bool read_line(std::string& line, std::size_t max_bytes);
  bool eof() const { return eof_; }

 private:
  explicit TextReader(std::unique_ptr<File> file) : file_(std::move(file)) {}
  int next_byte();  // the file's next byte, Ctrl-Z ending it; no line end handling

  std::unique_ptr<File> file_;
  int pushed_back_ = EOF;  // by unget
  int lookahead_ = EOF;    // the byte read after a CR that was not LF
  bool ended_ = false;     // the file's end or a Ctrl-Z was reached
  bool eof_ = false;       // get returned EOF since the last unget
};

class SafeSave;
enum class Holders;
class Transaction;

class TextWriter {
 public:
  // Null when the file may not be replaced (last_save_problem says why).
  static std::unique_ptr<TextWriter> create(std::string_view dos_path,
                                            Access access = Access::normal);
  static std::unique_ptr<TextWriter> create(std::string_view dos_path, Access access,
                                            Holders holders, Transaction* run);
  ~TextWriter();  // without close, the old file stays as it was
  bool write(std::string_view text);
  // Replaces the file with what was written; false when anything could not
  // be stored (the old file then stays as it was).
  bool close();

 private:
  explicit TextWriter(std::unique_ptr<SafeSave> save);
  std::unique_ptr<SafeSave> save_;
  bool failed_ = false;
};

}  // namespace platform
