#include "platform/input_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_path.h"
#include "platform/fault_injection.h"
#include "platform/file.h"
#include "platform/folder_drive.h"
#include "platform/image_files.h"
#include "platform/partition_drive.h"

namespace platform {

namespace {

InputProblem look_at(const HostPath& host, std::size_t max_bytes, std::size_t& size) {
  if (host.status != PathStatus::ok) return InputProblem::missing;
  // What the name leads to: the lookup's own status answers unless the name
  // is a link, which is looked through.
  struct stat status;
  if (host.entry_known && !S_ISLNK(host.entry.st_mode))
    status = host.entry;
  else if (stat(host.path.c_str(), &status) != 0)
    return InputProblem::missing;
  if (!S_ISREG(status.st_mode)) return InputProblem::not_regular;
  size = static_cast<std::size_t>(status.st_size);
  return size > max_bytes ? InputProblem::too_large : InputProblem::none;
}

// Reads into `bytes` from `got` on until the end of the file or until it is
// full; false on a read error.
bool read_into(int descriptor, std::string& bytes, std::size_t& got) {
  while (got < bytes.size()) {
    const ssize_t now = read(descriptor, bytes.data() + got, bytes.size() - got);
    if (now < 0 && errno == EINTR) continue;
    if (now < 0) return false;
    if (now == 0) break;
    got += static_cast<std::size_t>(now);
  }
  return true;
}

// Opened as File::open opens for reading, with its refusals; the file is read
// at once, so no stream is set up. -1 when it cannot be opened.
int open_for_reading(std::string_view dos_path, const HostPath& host) {
  struct stat status;
  if (!fault_injection::should_fail(fault_injection::Operation::open))
    return detail::open_resolved(dos_path, host, Intent::read, Access::normal, status);
  detail::report(FileProblem::failed, dos_path, EIO);
  return -1;
}

// A file on an image drive: its bytes up to one more than `limit`, or the
// problem.
InputFile read_from_image(const image::Place& place, std::size_t limit, bool whole) {
  InputFile input;
  const EntryKind kind = image::entry_kind(place);
  if (kind == EntryKind::none) {
    input.problem = InputProblem::missing;
    return input;
  }
  if (kind != EntryKind::regular) {
    input.problem = InputProblem::not_regular;
    return input;
  }
  std::optional<std::string> bytes =
      image::read_start(place, whole && limit < SIZE_MAX ? limit + 1 : limit);
  if (!bytes) {
    input.problem = InputProblem::unreadable;
  } else if (whole && bytes->size() > limit) {
    input.problem = InputProblem::too_large;
  } else {
    input.bytes = std::move(*bytes);
  }
  return input;
}

}  // namespace

InputProblem check_input_file(std::string_view dos_path, std::size_t max_bytes) {
  const OnDrive on(dos_path);
  return on.drive().check_input_file(on.path(), max_bytes);
}

InputFile read_input_file(std::string_view dos_path, std::size_t max_bytes) {
  const OnDrive on(dos_path);
  return on.drive().read_input_file(on.path(), max_bytes);
}

InputFile read_input_start(std::string_view dos_path, std::size_t count) {
  const OnDrive on(dos_path);
  return on.drive().read_input_start(on.path(), count);
}

InputProblem FolderDrive::check_input_file(const DrivePath& path, std::size_t max_bytes) const {
  std::size_t size = 0;
  return look_at(resolve_host(path), max_bytes, size);
}

// The file looked at (no larger than `max_bytes`) and opened for reading, its
// size then in `size`; -1 with the problem in `input` otherwise.
int FolderDrive::open_input(const DrivePath& path, std::size_t max_bytes, std::size_t& size,
                            InputFile& input) const {
  const HostPath host = resolve_host(path);
  input.problem = look_at(host, max_bytes, size);
  if (input.problem != InputProblem::none) return -1;
  const int descriptor = open_for_reading(path.dos, host);
  if (descriptor < 0) input.problem = InputProblem::unreadable;
  return descriptor;
}

InputFile FolderDrive::read_input_file(const DrivePath& path, std::size_t max_bytes) const {
  InputFile input;
  std::size_t size = 0;
  const int descriptor = open_input(path, max_bytes, size, input);
  if (descriptor < 0) return input;
  // One byte more than it had tells a file that grew since it was looked at;
  // it is read again up to the limit. A regular file reads the same whether
  // or not the descriptor blocks.
  input.bytes.resize(size + 1);
  std::size_t got = 0;
  bool read = read_into(descriptor, input.bytes, got);
  if (read && got > size) {
    input.bytes.resize(max_bytes + 1);
    read = read_into(descriptor, input.bytes, got);
  }
  ::close(descriptor);
  input.bytes.resize(got);
  if (!read) {
    input.problem = InputProblem::unreadable;
    input.bytes.clear();
  } else if (input.bytes.size() > max_bytes) {
    input.problem = InputProblem::too_large;
    input.bytes.clear();
  }
  return input;
}

InputFile FolderDrive::read_input_start(const DrivePath& path, std::size_t count) const {
  InputFile input;
  std::size_t size = 0;
  const int descriptor = open_input(path, SIZE_MAX, size, input);
  if (descriptor < 0) return input;
  input.bytes.resize(count);
  std::size_t got = 0;
  const bool read = read_into(descriptor, input.bytes, got);
  ::close(descriptor);
  input.bytes.resize(read ? got : 0);
  if (!read) input.problem = InputProblem::unreadable;
  return input;
}

InputProblem image::PartitionDrive::check_input_file(const DrivePath& path,
                                                     std::size_t max_bytes) const {
  const Place place = place_of(path);
  const EntryKind kind = image::entry_kind(place);
  if (kind == EntryKind::none) return InputProblem::missing;
  if (kind != EntryKind::regular) return InputProblem::not_regular;
  const FileState state = image::file_state(place);
  return static_cast<std::size_t>(state.size) > max_bytes ? InputProblem::too_large
                                                          : InputProblem::none;
}

InputFile image::PartitionDrive::read_input_file(const DrivePath& path,
                                                 std::size_t max_bytes) const {
  return read_from_image(place_of(path), max_bytes, true);
}

InputFile image::PartitionDrive::read_input_start(const DrivePath& path, std::size_t count) const {
  return read_from_image(place_of(path), count, false);
}

}  // namespace platform
