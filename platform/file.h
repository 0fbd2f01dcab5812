// Files named by DOS paths. Every file access of the programs goes through here:
// open in a C stdio mode ("rb", "r+b", "w+b", "wb", "a+", ...), read, write,
// seek, commit to disk, and the directory operations rename and remove.
//
//   auto file = platform::File::open("A:\\BBS\\KZ.BIN", "rb");
//   if (file && file->read(buffer, 2048) == 2048) ...
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

namespace platform {

// Who may read a file that open creates. Files holding a password or user
// records are created owner-only; existing files keep their permissions.
enum class Access { normal, owner_only };

class File {
 public:
  // Opens with a C stdio mode ('b' and 't' are accepted and ignored: all files
  // are byte streams here). Returns null when the file cannot be opened.
  static std::unique_ptr<File> open(std::string_view dos_path, std::string_view mode,
                                    Access access = Access::normal);
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  std::size_t read(void* buffer, std::size_t size);
  std::size_t write(const void* data, std::size_t size);
  int get();  // one byte, or EOF
  bool seek(long offset, int origin = SEEK_SET);
  long tell();
  long size();  // length in bytes, -1 on error; the position is unchanged
  bool eof() const;
  bool error() const;
  bool flush();
  bool commit();  // flush and write through to the disk
  bool close();   // false when buffered data could not be written

 private:
  explicit File(std::FILE* stream) : stream_(stream) {}
  std::FILE* stream_;
};

// Renames like DOS: fails when the target exists, never replaces a file.
bool rename_file(std::string_view from, std::string_view to);
bool remove_file(std::string_view dos_path);
// Modification time in seconds since 1970, or nothing when the file is missing.
std::optional<std::int64_t> modification_time(std::string_view dos_path);
// Gives a file the date and time of another, as a DOS copy does.
bool set_modification_time(std::string_view dos_path, std::int64_t seconds);

}  // namespace platform
