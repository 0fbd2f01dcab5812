#include "platform/file_state.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/confined_path.h"
#include "platform/directory_listing.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/folder_drive.h"
#include "platform/image_files.h"
#include "platform/partition_drive.h"

namespace platform {

namespace {

std::optional<std::string> host_path(HostPath host) {
  if (host.status != PathStatus::ok || host.is_null_device) return std::nullopt;
  return std::move(host.path);
}

// "/srv/a" gives "/srv", "/a" gives "/" and a bare "a" gives ".".
std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool commit_host_directory(const std::string& directory) {
  const int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return false;
  // EINVAL counts as done: the directory is on a file system that cannot sync one. errno is read
  // before close, which may change it.
  const bool done = fsync(descriptor) == 0 || errno == EINVAL;
  ::close(descriptor);
  return done;
}

}  // namespace

FileState file_state(std::string_view dos_path) {
  const OnDrive on(dos_path);
  return on.drive().file_state(on.path());
}

FileState FolderDrive::file_state(const DrivePath& path) const {
  const HostPath host = resolve_host(path);
  if (host.status != PathStatus::ok || host.is_null_device) return {};
  // The lookup has usually just taken the status.
  struct stat status;
  if (!entry_status(host, status) || !S_ISREG(status.st_mode)) return {};
  return FileState{
      true, static_cast<std::uint64_t>(status.st_ino), static_cast<std::int64_t>(status.st_size),
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

bool commit_directory_of(std::string_view dos_path) {
  const OnDrive on(dos_path);
  return on.drive().commit_directory_of(on.path());
}

bool FolderDrive::commit_directory_of(const DrivePath& dos_path) const {
  const std::optional<std::string> path = host_path(resolve_host(dos_path));
  return path && commit_host_directory(directory_of(*path));
}

bool make_private_directory(std::string_view dos_path) {
  const OnDrive on(dos_path);
  return on.drive().make_private_directory(on.path());
}

bool FolderDrive::make_private_directory(const DrivePath& dos_path) const {
  const std::optional<std::string> path = host_path(resolve_host(dos_path));
  if (!path) return false;
  struct stat status;
  if (lstat(path->c_str(), &status) == 0) return S_ISDIR(status.st_mode);
  directory_listing::Update update;
  update.add(*path);
  if (mkdir(path->c_str(), 0700) != 0) return false;
  update.done();
  // As root, the directory belongs to the owner of the one it is made in.
  struct stat parent {};
  if (detail::running_as_root() && stat(directory_of(*path).c_str(), &parent) == 0 &&
      lchown(path->c_str(), parent.st_uid, parent.st_gid) != 0) {
  }
  return true;
}

std::uint64_t sample_checksum(std::string_view dos_path) {
  const OnDrive on(dos_path);
  return on.drive().sample_checksum(on.path());
}

std::uint64_t FolderDrive::sample_checksum(const DrivePath& path) const {
  const HostPath host = resolve_host(path);
  if (host.status != PathStatus::ok || host.is_null_device) return 0;
  const int fd = confined::open_file(host, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return 0;
  struct stat status {};
  std::uint64_t sum = 0;
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    // FNV-1a over the size, the first and the last piece.
    constexpr std::size_t kPiece = 64 * 1024;
    sum = 14695981039346656037ull;
    auto mix = [&sum](const unsigned char* bytes, std::size_t count) {
      for (std::size_t i = 0; i < count; ++i) sum = (sum ^ bytes[i]) * 1099511628211ull;
    };
    const auto size = static_cast<std::uint64_t>(status.st_size);
    mix(reinterpret_cast<const unsigned char*>(&size), sizeof size);
    std::vector<unsigned char> piece(kPiece);
    const off_t last = std::max<off_t>(status.st_size - static_cast<off_t>(kPiece), kPiece);
    for (const off_t at : {off_t{0}, last}) {
      if (at != 0 && at >= status.st_size) break;
      const ssize_t got = pread(fd, piece.data(), piece.size(), at);
      if (got > 0) mix(piece.data(), static_cast<std::size_t>(got));
    }
    if (sum == 0) sum = 1;  // 0 stands for none
  }
  ::close(fd);
  return sum;
}

EntryKind entry_kind(std::string_view dos_path) {
  const OnDrive on(dos_path);
  return on.drive().entry_kind(on.path());
}

EntryKind FolderDrive::entry_kind(const DrivePath& path) const {
  const HostPath host = resolve_host(path);
  if (host.status != PathStatus::ok || host.is_null_device || host.known_absent)
    return EntryKind::none;
  // A held directory's listing knows the type of what it read.
  if (host.directory_fd >= 0) {
    switch (host.listed_type) {
      case DT_REG:
        return EntryKind::regular;
      case DT_DIR:
        return EntryKind::directory;
      case DT_LNK:
        return EntryKind::link;
      case DT_UNKNOWN:
        break;
      default:
        return EntryKind::other;
    }
  }
  if (host.entry_known && host.directory_fd < 0) {
    if (S_ISLNK(host.entry.st_mode)) return EntryKind::link;
    if (S_ISDIR(host.entry.st_mode)) return EntryKind::directory;
    return S_ISREG(host.entry.st_mode) ? EntryKind::regular : EntryKind::other;
  }
  const std::optional<confined::Parent> parent = confined::Parent::open(host);
  struct stat status {};
  if (!parent || fstatat(parent->fd(), parent->name().c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
    return EntryKind::none;
  if (S_ISLNK(status.st_mode)) return EntryKind::link;
  if (S_ISDIR(status.st_mode)) return EntryKind::directory;
  return S_ISREG(status.st_mode) ? EntryKind::regular : EntryKind::other;
}

bool remove_private_directory(std::string_view dos_path) {
  const OnDrive on(dos_path);
  return on.drive().remove_private_directory(on.path());
}

bool FolderDrive::remove_private_directory(const DrivePath& path) const {
  const HostPath host = resolve_host(path);
  if (host.status != PathStatus::ok || host.is_null_device) return true;
  const std::optional<confined::Parent> parent = confined::Parent::open(host);
  if (!parent) return true;
  const int fd =
      openat(parent->fd(), parent->name().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    struct stat status {};
    return fstatat(parent->fd(), parent->name().c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 &&
           errno == ENOENT;
  }
  std::vector<std::pair<std::string, unsigned char>> entries;
  directory_listing::read_entries(fd, [&](std::string_view name, unsigned char type) {
    entries.emplace_back(std::string(name), type);
  });
  bool removed = true;
  for (const auto& [name, type] : entries) {
    // Its own files only: a link goes itself, a directory in it stays.
    if (type == DT_DIR || unlinkat(fd, name.c_str(), 0) != 0) removed = false;
  }
  ::close(fd);
  directory_listing::Update update;
  update.remove(host.path);
  if (removed && unlinkat(parent->fd(), parent->name().c_str(), AT_REMOVEDIR) == 0) {
    update.done();
    return true;
  }
  return false;
}

std::vector<std::string> directory_names(std::string_view dos_path) {
  const OnDrive on(dos_path);
  return on.drive().directory_names(on.path());
}

std::vector<std::string> FolderDrive::directory_names(const DrivePath& dos_path) const {
  std::vector<std::string> names;
  const std::optional<std::string> path = host_path(resolve_host(dos_path));
  // A link at the directory itself is not followed: its names are not ours.
  const int fd = path ? ::open(path->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
  DIR* directory = fd >= 0 ? fdopendir(fd) : nullptr;
  if (directory == nullptr) {
    if (fd >= 0) ::close(fd);
    return names;
  }
  while (const dirent* item = readdir(directory)) {
    const std::string_view name = item->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(directory);
  return names;
}

FileState image::PartitionDrive::file_state(const DrivePath& path) const {
  return image::file_state(place_of(path));
}

bool image::PartitionDrive::commit_directory_of(const DrivePath& path) const {
  const Place place = place_of(path);
  return place.drive != nullptr && image::commit(*place.drive);
}

bool image::PartitionDrive::make_private_directory(const DrivePath& path) const {
  return image::make_directory(place_of(path));
}

std::uint64_t image::PartitionDrive::sample_checksum(const DrivePath& path) const {
  return image::sample_checksum(place_of(path));
}

EntryKind image::PartitionDrive::entry_kind(const DrivePath& path) const {
  return image::entry_kind(place_of(path));
}

bool image::PartitionDrive::remove_private_directory(const DrivePath& path) const {
  return image::remove_directory(place_of(path));
}

std::vector<std::string> image::PartitionDrive::directory_names(const DrivePath& path) const {
  std::vector<std::string> names;
  image::names(place_of(path), false, names);
  return names;
}

}  // namespace platform
