// Rename, remove and modification time of files named by DOS paths, each
// worked on in its directory as opened beneath the drive's root. None of them
// applies to the NUL device.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/confined_path.h"
#include "platform/directory_listing.h"
#include "platform/dos_path.h"
#include "platform/fault_injection.h"
#include "platform/file.h"
#include "platform/folder_drive.h"
#include "platform/image_files.h"
#include "platform/partition_drive.h"

namespace platform {

namespace {

std::optional<HostPath> host_path_of(HostPath host, std::string_view dos_path) {
  if (host.status != PathStatus::ok || host.is_null_device) {
    detail::report(FileProblem::missing, dos_path);
    return std::nullopt;
  }
  return host;
}

std::optional<confined::Parent> parent_of(const HostPath& host, std::string_view dos_path) {
  std::optional<confined::Parent> parent = confined::Parent::open(host);
  if (!parent) detail::report(detail::problem_of(errno), dos_path, errno);
  return parent;
}

// The directory of a file on a ready folder drive, or nothing (the problem
// reported).
std::optional<confined::Parent> ready_parent_of(HostPath resolved, std::string_view dos_path) {
  const std::optional<HostPath> host = host_path_of(std::move(resolved), dos_path);
  return host ? parent_of(*host, dos_path) : std::nullopt;
}

std::string_view directory_part(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string_view() : std::string_view(path).substr(0, slash);
}

std::string_view name_part(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string_view(path)
                                    : std::string_view(path).substr(slash + 1);
}

}  // namespace

bool rename_file(std::string_view from, std::string_view to) {
  const OnDrive source(from);
  const OnDrive target(to);
  if (source.drive().kind() != target.drive().kind()) {
    // A file does not move between an image and a folder; the image is
    // opened all the same, as any path on it opens it.
    (source.drive().kind() == DriveKind::image ? source : target).resolve();
    detail::report(FileProblem::missing, from, EXDEV);
    return false;
  }
  return source.drive().rename_file(source.path(), target.drive(), target.path());
}

bool image::PartitionDrive::rename_file(const DrivePath& from, const Drive& to_drive,
                                        const DrivePath& to) const {
  const Place source = place_of(from);
  const Place target = static_cast<const PartitionDrive&>(to_drive).place_of(to);
  if (fault_injection::should_fail(fault_injection::Operation::rename)) return false;
  return image::rename_file(source, target, from.dos);
}

bool FolderDrive::rename_file(const DrivePath& from_path, const Drive& to_drive,
                              const DrivePath& to_path) const {
  const std::string_view from = from_path.dos;
  const std::string_view to = to_path.dos;
  const std::optional<HostPath> from_host = host_path_of(resolve_host(from_path), from);
  const std::optional<HostPath> to_host =
      from_host ? host_path_of(static_cast<const FolderDrive&>(to_drive).resolve_host(to_path), to)
                : std::nullopt;
  if (!to_host) return false;
  // Most renames stay in one directory: it is opened once.
  const bool one_directory = from_host->base == to_host->base &&
                             directory_part(from_host->path) == directory_part(to_host->path);
  const std::optional<confined::Parent> source = parent_of(*from_host, from);
  const std::optional<confined::Parent> other =
      source && !one_directory ? parent_of(*to_host, to) : std::nullopt;
  if (!source || (!one_directory && !other) ||
      fault_injection::should_fail(fault_injection::Operation::rename))
    return false;
  const confined::Parent* target = one_directory ? &*source : &*other;
  const std::string target_name(one_directory ? name_part(to_host->path) : target->name());
  directory_listing::Update update;
  update.remove(source->host_path(source->name()));
  update.add(target->host_path(target_name));
  if (renameat2(source->fd(), source->name().c_str(), target->fd(), target_name.c_str(),
                RENAME_NOREPLACE) == 0) {
    update.done();
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) {
    detail::report(detail::problem_of(errno), from, errno);
    return false;
  }

  // A file system without RENAME_NOREPLACE: a new link fails just as well when
  // the target exists.
  if (linkat(source->fd(), source->name().c_str(), target->fd(), target_name.c_str(), 0) != 0) {
    detail::report(detail::problem_of(errno), from, errno);
    return false;
  }
  if (unlinkat(source->fd(), source->name().c_str(), 0) == 0) {
    update.done();
    return true;
  }
  detail::report(FileProblem::failed, from, errno);
  unlinkat(target->fd(), target_name.c_str(), 0);
  return false;
}

bool remove_file(std::string_view dos_path) {
  const OnDrive on(dos_path);
  return on.drive().remove_file(on.path());
}

bool image::PartitionDrive::remove_file(const DrivePath& path) const {
  const Place place = place_of(path);
  return !fault_injection::should_fail(fault_injection::Operation::remove) &&
         image::remove_file(place, path.dos);
}

bool FolderDrive::remove_file(const DrivePath& path) const {
  const std::string_view dos_path = path.dos;
  const std::optional<confined::Parent> parent = ready_parent_of(resolve_host(path), dos_path);
  if (!parent || fault_injection::should_fail(fault_injection::Operation::remove)) return false;
  directory_listing::Update update;
  update.remove(parent->host_path(parent->name()));
  if (unlinkat(parent->fd(), parent->name().c_str(), 0) != 0) {
    detail::report(detail::problem_of(errno), dos_path, errno);
    return false;
  }
  update.done();
  return true;
}

namespace {

std::optional<std::int64_t> host_modification_time(const HostPath& host) {
  if (host.status != PathStatus::ok || host.is_null_device || host.known_absent)
    return std::nullopt;
  // The lookup's status serves unless it is that of a link, which is followed.
  struct stat status = host.entry;
  if (!host.entry_known || S_ISLNK(status.st_mode)) {
    const bool taken = host.directory_fd >= 0
                           ? fstatat(host.directory_fd, host.name().c_str(), &status, 0) == 0
                           : stat(host.path.c_str(), &status) == 0;
    if (!taken) return std::nullopt;
  }
  return static_cast<std::int64_t>(status.st_mtime);
}

}  // namespace

std::optional<std::int64_t> modification_time(std::string_view dos_path) {
  const OnDrive on(dos_path);
  return on.drive().modification_time(on.path());
}

std::optional<std::int64_t> image::PartitionDrive::modification_time(const DrivePath& path) const {
  return image::modification_time(place_of(path));
}

std::optional<std::int64_t> FolderDrive::modification_time(const DrivePath& path) const {
  return host_modification_time(resolve_host(path));
}

bool file_present(std::string_view dos_path) {
  const OnDrive on(dos_path);
  return on.drive().file_present(on.path());
}

bool image::PartitionDrive::file_present(const DrivePath& path) const {
  return image::modification_time(place_of(path)).has_value();
}

bool FolderDrive::file_present(const DrivePath& path) const {
  const HostPath host = resolve_host(path);
  // A held directory's listing knows the type of what it read; anything but
  // a link is there to be dated.
  if (host.directory_fd >= 0 && !host.known_absent && host.listed_type != DT_LNK &&
      host.listed_type != DT_UNKNOWN)
    return true;
  return host_modification_time(host).has_value();
}

bool set_modification_time(std::string_view dos_path, std::int64_t seconds) {
  const OnDrive on(dos_path);
  return on.drive().set_modification_time(on.path(), seconds);
}

bool image::PartitionDrive::set_modification_time(const DrivePath& path,
                                                  std::int64_t seconds) const {
  return image::set_modification_time(place_of(path), seconds);
}

bool FolderDrive::set_modification_time(const DrivePath& path, std::int64_t seconds) const {
  const std::optional<confined::Parent> parent = ready_parent_of(resolve_host(path), path.dos);
  if (!parent) return false;
  const struct timespec times[2] = {{static_cast<time_t>(seconds), 0},
                                    {static_cast<time_t>(seconds), 0}};
  return utimensat(parent->fd(), parent->name().c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace platform
