// Writing DOS text files: every "\n" goes to the disk as CR LF. A failed write
// is remembered so that close reports it even when later writes succeed.
#include "platform/text_file.h"

namespace platform {

std::unique_ptr<TextWriter> TextWriter::create(std::string_view dos_path, Access access) {
  std::unique_ptr<File> file = File::open(dos_path, "wb", access);
  if (!file) return nullptr;
  return std::unique_ptr<TextWriter>(new TextWriter(std::move(file)));
}

bool TextWriter::write(std::string_view text) {
  bool written = true;
  while (!text.empty()) {
    const std::size_t line_end = text.find('\n');
    const std::string_view piece = text.substr(0, line_end);
    if (file_->write(piece.data(), piece.size()) != piece.size()) written = false;
    if (line_end == std::string_view::npos) break;
    if (file_->write("\r\n", 2) != 2) written = false;
    text.remove_prefix(line_end + 1);
  }
  if (!written) failed_ = true;
  return written;
}

bool TextWriter::close() {
  const bool closed = file_->close();
  return closed && !failed_;
}

}  // namespace platform
