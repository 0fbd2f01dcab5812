#include "platform/directory_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "platform/dos_path.h"
#include "platform/folder_drive.h"
#include "platform/partition_drive.h"

namespace platform {

namespace {

// The host path of a directory on a ready folder drive, or "".
std::string host_directory(const HostPath& host) {
  if (host.status != PathStatus::ok || host.is_null_device) return "";
  return host.path.empty() ? "." : host.path;
}

struct DirectoryCloser {
  void operator()(DIR* directory) const { closedir(directory); }
};

}  // namespace

bool directory_exists(std::string_view dos_path) {
  const OnDrive on(dos_path);
  return on.drive().directory_exists(on.path());
}

bool list_file_names(std::string_view dos_directory, std::vector<std::string>& names) {
  names.clear();
  const OnDrive on(dos_directory);
  return on.drive().list_file_names(on.path(), names);
}

bool FolderDrive::directory_exists(const DrivePath& dos_path) const {
  const std::string path = host_directory(resolve_host(dos_path));
  struct stat status;
  return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool FolderDrive::list_file_names(const DrivePath& dos_directory,
                                  std::vector<std::string>& names) const {
  const std::string path = host_directory(resolve_host(dos_directory));
  if (path.empty()) return false;
  std::unique_ptr<DIR, DirectoryCloser> directory(opendir(path.c_str()));
  if (!directory) return false;
  const int descriptor = dirfd(directory.get());
  while (const dirent* entry = readdir(directory.get())) {
    struct stat status;
    if (fstatat(descriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode))
      names.emplace_back(entry->d_name);
  }
  std::sort(names.begin(), names.end());
  return true;
}

bool image::PartitionDrive::directory_exists(const DrivePath& path) const {
  return image::entry_kind(place_of(path)) == EntryKind::directory;
}

bool image::PartitionDrive::list_file_names(const DrivePath& path,
                                            std::vector<std::string>& names) const {
  if (!image::names(place_of(path), true, names)) return false;
  std::sort(names.begin(), names.end());
  return true;
}

}  // namespace platform
