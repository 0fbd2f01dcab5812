// Files opened by DOS path. open(2) does the opening so that a file created for
// a secret gets mode 0600 from the start (never a moment readable by others);
// the stream on top is plain stdio and every method is a thin wrapper over it.
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/directory_listing.h"
#include "platform/dos_path.h"
#include "platform/fault_injection.h"

namespace platform {

namespace {

struct OpenMode {
  int flags;
  const char* stdio_mode;
};

// A C stdio mode: "r", "w" or "a", then '+', 'b' and 't' in any order.
std::optional<OpenMode> parse_mode(std::string_view mode) {
  if (mode.empty()) return std::nullopt;
  bool update = false;
  for (char c : mode.substr(1)) {
    if (c == '+')
      update = true;
    else if (c != 'b' && c != 't')
      return std::nullopt;
  }
  const int write_flags = update ? O_RDWR : O_WRONLY;
  switch (mode[0]) {
    case 'r':
      return OpenMode{update ? O_RDWR : O_RDONLY, update ? "r+" : "r"};
    case 'w':
      return OpenMode{write_flags | O_CREAT | O_TRUNC, update ? "w+" : "w"};
    case 'a':
      return OpenMode{write_flags | O_CREAT | O_APPEND, update ? "a+" : "a"};
    default:
      return std::nullopt;
  }
}

}  // namespace

std::unique_ptr<File> File::open(std::string_view dos_path, std::string_view mode, Access access) {
  const std::optional<OpenMode> open_mode = parse_mode(mode);
  if (!open_mode || fault_injection::should_fail(fault_injection::Operation::open)) return nullptr;
  const HostPath host = resolve_dos_path(dos_path);
  if (host.status != PathStatus::ok) return nullptr;

  // The permissions apply only when the file is created (and pass the umask).
  const mode_t permissions = access == Access::owner_only ? 0600 : 0666;
  // A file that the open may create joins its directory's remembered listing.
  directory_listing::Update update;
  if ((open_mode->flags & O_CREAT) != 0 && !host.is_null_device) update.add(host.path);
  const int descriptor = ::open(host.path.c_str(), open_mode->flags | O_CLOEXEC, permissions);
  if (descriptor < 0) return nullptr;
  update.done();
  struct stat status;
  if (fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
    ::close(descriptor);
    return nullptr;
  }
  std::FILE* stream = fdopen(descriptor, open_mode->stdio_mode);
  if (stream == nullptr) {
    ::close(descriptor);
    return nullptr;
  }
  return std::unique_ptr<File>(new File(stream));
}

File::~File() {
  if (stream_ != nullptr) std::fclose(stream_);
}

std::size_t File::read(void* buffer, std::size_t size) {
  return stream_ != nullptr ? std::fread(buffer, 1, size, stream_) : 0;
}

std::size_t File::write(const void* data, std::size_t size) {
  if (fault_injection::should_fail(fault_injection::Operation::write)) return 0;
  return stream_ != nullptr ? std::fwrite(data, 1, size, stream_) : 0;
}

int File::get() {
  return stream_ != nullptr ? std::fgetc(stream_) : EOF;
}

bool File::seek(long offset, int origin) {
  return stream_ != nullptr && std::fseek(stream_, offset, origin) == 0;
}

long File::tell() {
  return stream_ != nullptr ? std::ftell(stream_) : -1;
}

long File::size() {
  // Flushing first counts the bytes still in the buffer; it keeps the position.
  if (stream_ == nullptr || std::fflush(stream_) != 0) return -1;
  struct stat status;
  if (fstat(fileno(stream_), &status) != 0) return -1;
  return static_cast<long>(status.st_size);
}

bool File::eof() const {
  return stream_ == nullptr || std::feof(stream_) != 0;
}

bool File::error() const {
  return stream_ == nullptr || std::ferror(stream_) != 0;
}

bool File::flush() {
  return stream_ != nullptr && std::fflush(stream_) == 0;
}

bool File::commit() {
  if (!flush()) return false;
  // EINVAL: a device such as NUL that has nothing to write through.
  return fsync(fileno(stream_)) == 0 || errno == EINVAL;
}

bool File::close() {
  if (stream_ == nullptr) return false;
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  return closed;
}

}  // namespace platform
