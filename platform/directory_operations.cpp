// Rename, remove and modification time of files named by DOS paths. None of
// them applies to the NUL device.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/directory_listing.h"
#include "platform/dos_path.h"
#include "platform/fault_injection.h"
#include "platform/file.h"

namespace platform {

namespace {

// The host path of a file on a ready drive, or nothing.
std::optional<std::string> file_path(std::string_view dos_path) {
  HostPath host = resolve_dos_path(dos_path);
  if (host.status != PathStatus::ok || host.is_null_device) return std::nullopt;
  return std::move(host.path);
}

}  // namespace

bool rename_file(std::string_view from, std::string_view to) {
  const std::optional<std::string> source = file_path(from);
  const std::optional<std::string> target = file_path(to);
  if (!source || !target || fault_injection::should_fail(fault_injection::Operation::rename))
    return false;
  directory_listing::Update update;
  update.remove(*source);
  update.add(*target);
  if (renameat2(AT_FDCWD, source->c_str(), AT_FDCWD, target->c_str(), RENAME_NOREPLACE) == 0) {
    update.done();
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;

  // A file system without RENAME_NOREPLACE: a new link fails just as well when
  // the target exists.
  if (link(source->c_str(), target->c_str()) != 0) return false;
  if (unlink(source->c_str()) == 0) {
    update.done();
    return true;
  }
  unlink(target->c_str());
  return false;
}

bool remove_file(std::string_view dos_path) {
  const std::optional<std::string> path = file_path(dos_path);
  if (!path || fault_injection::should_fail(fault_injection::Operation::remove)) return false;
  directory_listing::Update update;
  update.remove(*path);
  if (unlink(path->c_str()) != 0) return false;
  update.done();
  return true;
}

std::optional<std::int64_t> modification_time(std::string_view dos_path) {
  const std::optional<std::string> path = file_path(dos_path);
  struct stat status;
  if (!path || stat(path->c_str(), &status) != 0) return std::nullopt;
  return static_cast<std::int64_t>(status.st_mtime);
}

bool set_modification_time(std::string_view dos_path, std::int64_t seconds) {
  const std::optional<std::string> path = file_path(dos_path);
  if (!path) return false;
  const struct timespec times[2] = {{static_cast<time_t>(seconds), 0},
                                    {static_cast<time_t>(seconds), 0}};
  return utimensat(AT_FDCWD, path->c_str(), times, 0) == 0;
}

}  // namespace platform
