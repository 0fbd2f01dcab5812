// Writing DOS text files: every "\n" goes to the disk as CR LF. A failed write
// is remembered so that close reports it even when later writes succeed.
#include "platform/safe_save.h"
#include "platform/text_file.h"

namespace platform {

TextWriter::TextWriter(std::unique_ptr<SafeSave> save) : save_(std::move(save)) {}

TextWriter::~TextWriter() = default;

std::unique_ptr<TextWriter> TextWriter::create(std::string_view dos_path, Access access) {
  return create(dos_path, access, Holders::refuse, nullptr);
}

std::unique_ptr<TextWriter> TextWriter::create(std::string_view dos_path, Access access,
                                               Holders holders, Transaction* run) {
  std::unique_ptr<SafeSave> save = SafeSave::begin(dos_path, access, holders, run);
  if (!save) return nullptr;
  return std::unique_ptr<TextWriter>(new TextWriter(std::move(save)));
}

bool TextWriter::write(std::string_view text) {
  bool written = true;
  while (!text.empty()) {
    const std::size_t line_end = text.find('\n');
    const std::string_view piece = text.substr(0, line_end);
    if (save_->file().write(piece.data(), piece.size()) != piece.size()) written = false;
    if (line_end == std::string_view::npos) break;
    if (save_->file().write("\r\n", 2) != 2) written = false;
    text.remove_prefix(line_end + 1);
  }
  if (!written) failed_ = true;
  return written;
}

bool TextWriter::close() {
  if (failed_ || !save_) {
    save_.reset();
    return false;
  }
  const bool committed = save_->commit();
  save_.reset();
  return committed;
}

}  // namespace platform
