// Files opened by DOS path. open(2) does the opening, beneath the drive's root
// and never through a link at the file itself, so that a file created for a
// secret gets mode 0600 from the start (never a moment readable by others);
// the stream on top is plain stdio and every method is a thin wrapper over it.
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "platform/confined_path.h"
#include "platform/directory_listing.h"
#include "platform/dos_path.h"
#include "platform/fault_injection.h"
#include "platform/folder_drive.h"
#include "platform/home_lock.h"
#include "platform/image_files.h"
#include "platform/page_buffer.h"
#include "platform/partition_drive.h"

namespace platform {

namespace {

ProblemReport last_problem;

struct OpenMode {
  int flags;
  const char* stdio_mode;
};

OpenMode mode_of(Intent intent) {
  switch (intent) {
    case Intent::read:
      return {O_RDONLY, "r"};
    case Intent::update:
      return {O_RDWR, "r+"};
    case Intent::create_when_missing:
      return {O_RDWR | O_CREAT, "r+"};
    case Intent::append:
      return {O_RDWR | O_CREAT | O_APPEND, "a+"};
  }
  return {O_RDONLY, "r"};
}

}  // namespace

namespace detail {

void report(FileProblem problem, std::string_view dos_path, int error) {
  last_problem = ProblemReport{problem, std::string(dos_path), error, 0, {}, {}};
}

void report_holder(std::string_view dos_path, int pid, std::string program) {
  last_problem =
      ProblemReport{FileProblem::held_open, std::string(dos_path), 0, pid, std::move(program), {}};
}

void report_owner(std::string_view dos_path, std::string owner) {
  last_problem =
      ProblemReport{FileProblem::owner_not_kept, std::string(dos_path), 0, 0, {}, std::move(owner)};
}

FileProblem problem_of(int error) {
  switch (error) {
    case ELOOP:
      return FileProblem::link;
    case EXDEV:
      return FileProblem::outside_drive;
    case ENOENT:
    case ENOTDIR:
      return FileProblem::missing;
    case EISDIR:
      return FileProblem::not_regular;
    case ENOSPC:
    case EDQUOT:
      return FileProblem::no_space;
    case EACCES:
    case EPERM:
    case EROFS:
      return FileProblem::no_permission;
    default:
      return FileProblem::failed;
  }
}

}  // namespace detail

namespace detail {

bool running_as_root() {
  static const bool root = geteuid() == 0;
  return root;
}

}  // namespace detail

const ProblemReport& last_save_problem() {
  return last_problem;
}

bool is_refusal(FileProblem problem) {
  return problem == FileProblem::link || problem == FileProblem::not_regular ||
         problem == FileProblem::outside_drive || problem == FileProblem::held_open ||
         problem == FileProblem::owner_not_kept;
}

namespace {

void give_directory_owner(const HostPath& host, int descriptor) {
  const std::optional<confined::Parent> parent = confined::Parent::open(host);
  struct stat directory {};
  if (parent && fstat(parent->fd(), &directory) == 0 &&
      fchown(descriptor, directory.st_uid, directory.st_gid) != 0) {
    // A file system without owners keeps the one it gives.
  }
}

}  // namespace

namespace detail {

int open_resolved(std::string_view dos_path, const HostPath& host, Intent intent, Access access,
                  struct stat& status) {
  if (host.status != PathStatus::ok) {
    report(FileProblem::missing, dos_path);
    return -1;
  }
  const int flags = mode_of(intent).flags;
  if (intent != Intent::read)
    if (auto holder = write_refusal()) {
      report_holder(dos_path, holder->pid, holder->program);
      return -1;
    }
  // Nothing there, as the lookup has just seen: an open that may not create
  // would only be told so again.
  if ((flags & O_CREAT) == 0 && host.known_absent && host.directory_fd < 0) {
    report(FileProblem::missing, dos_path, ENOENT);
    return -1;
  }
  // The permissions apply only when the file is created (and pass the umask).
  const mode_t permissions = access == Access::owner_only ? 0600 : 0666;
  // A file that the open may create joins its directory's remembered listing.
  directory_listing::Update update;
  if ((flags & O_CREAT) != 0 && !host.is_null_device) update.add(host.path);
  // Non-blocking, so that a FIFO planted at the target cannot hang the open.
  // As root, a file that the open creates belongs to its directory's owner:
  // the open tells whether it made the file, unless the lookup has just seen
  // the file there (its status, or a held directory's listing).
  const bool seen_there = host.entry_known || (host.directory_fd >= 0 && !host.known_absent);
  const bool as_root =
      (flags & O_CREAT) != 0 && !seen_there && !host.is_null_device && detail::running_as_root();
  int descriptor =
      confined::open_file(host, flags | O_NONBLOCK | (as_root ? O_EXCL : 0), permissions);
  const bool created = as_root && descriptor >= 0;
  if (as_root && descriptor < 0 && errno == EEXIST)
    descriptor = confined::open_file(host, (flags & ~O_CREAT) | O_NONBLOCK, permissions);
  if (descriptor < 0) {
    report(problem_of(errno), dos_path, errno);
    return -1;
  }
  update.done();
  if (created) give_directory_owner(host, descriptor);
  if (fstat(descriptor, &status) != 0 || (!S_ISREG(status.st_mode) && !host.is_null_device)) {
    report(FileProblem::not_regular, dos_path);
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

}  // namespace detail

std::unique_ptr<File> File::open(std::string_view dos_path, Intent intent, Access access) {
  if (fault_injection::should_fail(fault_injection::Operation::open)) {
    detail::report(FileProblem::failed, dos_path, EIO);
    return nullptr;
  }
  const OnDrive on(dos_path);
  return on.drive().open(on.path(), intent, access);
}

std::unique_ptr<File> FolderDrive::open(const DrivePath& path, Intent intent, Access access) const {
  const OpenMode open_mode = mode_of(intent);
  struct stat status;
  const int descriptor =
      detail::open_resolved(path.dos, resolve_host(path), intent, access, status);
  if (descriptor < 0) return nullptr;
  // A regular file reads and writes the same whether or not its descriptor
  // blocks; the NUL device is made blocking again (of the flags it was opened
  // with, only O_APPEND and O_NONBLOCK are ones that this sets).
  const bool regular = S_ISREG(status.st_mode);
  if (!regular) fcntl(descriptor, F_SETFL, open_mode.flags & O_APPEND);
  std::FILE* stream = fdopen(descriptor, open_mode.stdio_mode);
  if (stream == nullptr) {
    detail::report(FileProblem::failed, path.dos, errno);
    ::close(descriptor);
    return nullptr;
  }
  std::unique_ptr<File> file(new File(stream));
  // The buffer stdio would choose, without its asking for the status again.
  if (regular)
    file->give_buffer(status.st_blksize > 0 && status.st_blksize < BUFSIZ
                          ? static_cast<std::size_t>(status.st_blksize)
                          : BUFSIZ);
  return file;
}

std::unique_ptr<File> image::PartitionDrive::open(const DrivePath& path, Intent intent,
                                                  Access) const {
  return image::open_file(place_of(path), path.dos, intent);
}

File::~File() {
  if (stream_ != nullptr) std::fclose(stream_);
}

void File::give_buffer(std::size_t size) {
  if (stream_ == nullptr || size == 0) return;
  std::unique_ptr<char[]> buffer(new char[size]);
  if (std::setvbuf(stream_, buffer.get(), _IOFBF, size) == 0) buffer_ = std::move(buffer);
}

std::size_t File::read(void* buffer, std::size_t size) {
  return stream_ != nullptr ? std::fread(buffer, 1, size, stream_) : 0;
}

std::size_t File::write(const void* data, std::size_t size) {
  if (fault_injection::should_fail(fault_injection::Operation::write)) return 0;
  written_ = true;
  // Nothing to write (an empty buffer may have no address at all).
  if (size == 0) return 0;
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
  if (image_ != nullptr) return image::size_of(*image_);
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

bool File::copy_from(File& source, const std::function<void(long)>& progress) {
  if (stream_ == nullptr || source.stream_ == nullptr || !flush() || !source.flush()) return false;
  written_ = true;
  if (image_ != nullptr || source.image_ != nullptr) return copy_through_streams(source, progress);
  const int in = fileno(source.stream_);
  const int out = fileno(stream_);
  off_t from = source.tell();
  off_t to = tell();
  if (from < 0 || to < 0) return false;
  // Pieces of a few megabytes, so that a progress display moves on.
  constexpr std::size_t kPiece = 8 << 20;
  // The kernel copies page by page: from a source that lies across the
  // pages of the target (a text cut at any byte) it is slower than large
  // reads and writes, which then serve instead.
  const long page = sysconf(_SC_PAGESIZE);
  bool kernel_copy = page <= 0 || from % page == to % page;
  PageBuffer buffer;
  bool copied = true;
  for (;;) {
    if (progress) progress(static_cast<long>(from));
    if (fault_injection::should_fail(fault_injection::Operation::write)) {
      copied = false;
      break;
    }
    ssize_t done = -1;
    if (kernel_copy) {
      done = copy_file_range(in, &from, out, &to, kPiece, 0);
      if (done < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                       errno == EOPNOTSUPP || errno == EBADF)) {
        kernel_copy = false;
        continue;
      }
    } else {
      // Where the kernel cannot copy between these files: large reads and writes.
      if (buffer.empty()) buffer.resize(1 << 20);
      done = pread(in, buffer.data(), buffer.size(), from);
      for (ssize_t put = 0; done > 0 && put < done;) {
        const ssize_t now =
            pwrite(out, buffer.data() + put, static_cast<std::size_t>(done - put), to + put);
        if (now <= 0) {
          done = -1;
          break;
        }
        put += now;
      }
      if (done > 0) {
        from += done;
        to += done;
      }
    }
    if (done == 0) break;
    if (done < 0) {
      copied = false;
      break;
    }
    // The disk starts on each piece while the next is copied; the commit
    // that follows waits for less.
    sync_file_range(out, to - done, done, SYNC_FILE_RANGE_WRITE);
  }
  // The streams carry on after what was copied.
  const bool placed = std::fseek(source.stream_, static_cast<long>(from), SEEK_SET) == 0 &&
                      std::fseek(stream_, static_cast<long>(to), SEEK_SET) == 0;
  return copied && placed;
}

bool File::copy_through_streams(File& source, const std::function<void(long)>& progress) {
  constexpr std::size_t kPiece = 1 << 20;
  std::vector<char> buffer(kPiece);
  for (;;) {
    if (progress) progress(source.tell());
    if (fault_injection::should_fail(fault_injection::Operation::write)) return false;
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), source.stream_);
    if (got > 0 && std::fwrite(buffer.data(), 1, got, stream_) != got) return false;
    if (got < buffer.size()) return std::ferror(source.stream_) == 0 && flush();
  }
}

bool File::commit() {
  if (!flush() || fault_injection::should_fail(fault_injection::Operation::commit)) return false;
  if (image_ != nullptr) return image::commit_file(*image_);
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
