// Other processes' open files, through /proc/<pid>/fd: each entry is a link
// to the open file, and stat through it gives the file's device and inode.
// Processes of other users cannot be looked into and are passed over.
#include "platform/open_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/dos_path.h"

namespace platform {

namespace {

bool is_number(const char* name) {
  if (*name == '\0') return false;
  for (const char* c = name; *c != '\0'; ++c)
    if (*c < '0' || *c > '9') return false;
  return true;
}

// The index of the first of `files` that process directory `process` holds open.
std::optional<std::size_t> held_by(int proc, const char* process,
                                   const std::vector<detail::FileIdentity>& files) {
  const std::string fd_directory = std::string(process) + "/fd";
  const int directory = openat(proc, fd_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return std::nullopt;
  DIR* stream = fdopendir(directory);
  if (stream == nullptr) {
    close(directory);
    return std::nullopt;
  }
  std::optional<std::size_t> found;
  while (const dirent* entry = readdir(stream)) {
    if (!is_number(entry->d_name)) continue;
    struct stat status;
    if (fstatat(dirfd(stream), entry->d_name, &status, 0) != 0 || !S_ISREG(status.st_mode))
      continue;
    for (std::size_t i = 0; i < files.size() && !found; ++i)
      if (files[i].device == status.st_dev && files[i].inode == status.st_ino) found = i;
    if (found) break;
  }
  closedir(stream);
  return found;
}

}  // namespace

namespace detail {

std::optional<Holding> find_holding(const std::vector<FileIdentity>& files) {
  if (files.empty()) return std::nullopt;
  const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) return std::nullopt;
  DIR* processes = fdopendir(dup(proc));
  std::optional<Holding> holding;
  const int self = static_cast<int>(getpid());
  while (processes != nullptr && !holding) {
    const dirent* entry = readdir(processes);
    if (entry == nullptr) break;
    if (!is_number(entry->d_name)) continue;
    const int pid = std::atoi(entry->d_name);
    if (pid == self) continue;
    if (std::optional<std::size_t> index = held_by(proc, entry->d_name, files))
      holding = Holding{pid, *index};
  }
  if (processes != nullptr) closedir(processes);
  close(proc);
  return holding;
}

}  // namespace detail

std::string program_name(int pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/comm";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  char buffer[64];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  close(fd);
  if (got <= 0) return "";
  std::string name(buffer, static_cast<std::size_t>(got));
  while (!name.empty() && (name.back() == '\n' || name.back() == '\0')) name.pop_back();
  return name;
}

std::optional<FileHolder> find_other_holder(const std::vector<std::string>& dos_paths) {
  std::vector<detail::FileIdentity> files;
  std::vector<std::size_t> path_of;
  for (std::size_t i = 0; i < dos_paths.size(); ++i) {
    const HostPath host = resolve_dos_path(dos_paths[i]);
    struct stat status;
    if (host.status != PathStatus::ok || host.is_null_device ||
        lstat(host.path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
      continue;
    files.push_back({status.st_dev, status.st_ino});
    path_of.push_back(i);
  }
  const std::optional<detail::Holding> holding = detail::find_holding(files);
  if (!holding) return std::nullopt;
  return FileHolder{holding->pid, program_name(holding->pid), dos_paths[path_of[holding->index]]};
}

}  // namespace platform
