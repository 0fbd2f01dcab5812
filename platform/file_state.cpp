#include "platform/file_state.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/directory_listing.h"
#include "platform/dos_path.h"
#include "platform/file.h"

namespace platform {

namespace {

std::optional<std::string> host_path(std::string_view dos_path) {
  HostPath host = resolve_dos_path(dos_path);
  if (host.status != PathStatus::ok || host.is_null_device) return std::nullopt;
  return std::move(host.path);
}

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool commit_host_directory(const std::string& directory) {
  const int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return false;
  const bool done = fsync(descriptor) == 0 || errno == EINVAL;
  ::close(descriptor);
  return done;
}

}  // namespace

FileState file_state(std::string_view dos_path) {
  const HostPath host = resolve_dos_path(dos_path);
  if (host.status != PathStatus::ok || host.is_null_device) return {};
  // The lookup has usually just taken the status.
  struct stat status;
  if (!entry_status(host, status) || !S_ISREG(status.st_mode)) return {};
  return FileState{
      true, static_cast<std::uint64_t>(status.st_ino), static_cast<std::int64_t>(status.st_size),
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

bool commit_directory_of(std::string_view dos_path) {
  const std::optional<std::string> path = host_path(dos_path);
  return path && commit_host_directory(directory_of(*path));
}

bool make_private_directory(std::string_view dos_path) {
  const std::optional<std::string> path = host_path(dos_path);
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

bool remove_directory(std::string_view dos_path) {
  const std::optional<std::string> path = host_path(dos_path);
  if (!path) return false;
  directory_listing::Update update;
  update.remove(*path);
  if (rmdir(path->c_str()) != 0) return false;
  update.done();
  return true;
}

std::vector<std::string> directory_names(std::string_view dos_path) {
  std::vector<std::string> names;
  const std::optional<std::string> path = host_path(dos_path);
  DIR* directory = path ? opendir(path->c_str()) : nullptr;
  if (directory == nullptr) return names;
  while (const dirent* item = readdir(directory)) {
    const std::string_view name = item->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(directory);
  return names;
}

}  // namespace platform
