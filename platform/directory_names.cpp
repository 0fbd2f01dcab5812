#include "platform/directory_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "platform/dos_path.h"
#include "platform/drive.h"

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
  const Location at = locate(dos_path);
  if (at.image) return image::entry_kind(*at.image) == EntryKind::directory;
  const std::string path = host_directory(at.host);
  struct stat status;
  return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool list_file_names(std::string_view dos_directory, std::vector<std::string>& names) {
  names.clear();
  const Location at = locate(dos_directory);
  if (at.image) {
    if (!image::names(*at.image, true, names)) return false;
    std::sort(names.begin(), names.end());
    return true;
  }
  const std::string path = host_directory(at.host);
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

}  // namespace platform
