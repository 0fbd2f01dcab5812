// Other processes' open files, through /proc/<pid>/fd: each entry is a link
// to the open file, and stat through it gives the file's device and inode.
// Processes of other users cannot be looked into and are passed over.
#include "platform/open_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <unordered_map>

#include "platform/confined_path.h"
#include "platform/dos_path.h"

namespace platform {

struct HeldFile {
  int pid;
  detail::FileIdentity file;
};

namespace {

bool is_number(const char* name) {
  if (*name == '\0') return false;
  for (const char* c = name; *c != '\0'; ++c)
    if (*c < '0' || *c > '9') return false;
  return true;
}

// Calls `found` with each regular file that process directory `process`
// holds open, until it returns true; true then.
// Whether the last walk of /proc could look into every process (another
// user's cannot be looked into without privileges).
bool walk_saw_all = true;

template <typename Found>
bool each_open_file(int proc, const char* process, Found found) {
  const std::string fd_directory = std::string(process) + "/fd";
  const int directory = openat(proc, fd_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) {
    if (errno == EACCES || errno == EPERM) walk_saw_all = false;
    return false;
  }
  DIR* stream = fdopendir(directory);
  if (stream == nullptr) {
    close(directory);
    return false;
  }
  bool stopped = false;
  while (const dirent* entry = readdir(stream)) {
    if (!is_number(entry->d_name)) continue;
    struct stat status;
    if (fstatat(dirfd(stream), entry->d_name, &status, 0) != 0 || !S_ISREG(status.st_mode))
      continue;
    if (found(detail::FileIdentity{status.st_dev, status.st_ino})) {
      stopped = true;
      break;
    }
  }
  closedir(stream);
  return stopped;
}

// Calls `found` with every other process's pid and each regular file it holds
// open, until it returns true.
template <typename Found>
void each_other_open_file(Found found) {
  const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) return;
  DIR* processes = fdopendir(dup(proc));
  const int self = static_cast<int>(getpid());
  walk_saw_all = true;
  bool stopped = false;
  while (processes != nullptr && !stopped) {
    const dirent* entry = readdir(processes);
    if (entry == nullptr) break;
    if (!is_number(entry->d_name)) continue;
    const int pid = std::atoi(entry->d_name);
    if (pid == self) continue;
    stopped = each_open_file(proc, entry->d_name,
                             [&](const detail::FileIdentity& file) { return found(pid, file); });
  }
  if (processes != nullptr) closedir(processes);
  close(proc);
}

// The walk of the living snapshot, in the order of /proc; null when none.
// It is made when the first look needs it.
std::vector<HeldFile>* snapshot_files = nullptr;
bool snapshot_walk_done = false;

bool snapshot_saw_all = true;

void walk_into(std::vector<HeldFile>& files) {
  each_other_open_file([&](int pid, const detail::FileIdentity& file) {
    files.push_back({pid, file});
    return false;
  });
  snapshot_saw_all = walk_saw_all;
}

// The files looked for, each identity with the index of its first file: a
// run looks for thousands of files among every open file of the machine.
class FileIndex {
 public:
  explicit FileIndex(const std::vector<detail::FileIdentity>& files) {
    index_.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) index_.emplace(files[i], i);
  }
  std::optional<std::size_t> find(const detail::FileIdentity& file) const {
    const auto found = index_.find(file);
    if (found == index_.end()) return std::nullopt;
    return found->second;
  }

 private:
  struct Hash {
    std::size_t operator()(const detail::FileIdentity& file) const {
      return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(file.inode) * 31u +
                                        static_cast<std::uint64_t>(file.device));
    }
  };
  std::unordered_map<detail::FileIdentity, std::size_t, Hash> index_;
};

bool still_held(const HeldFile& held) {
  const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) return false;
  const std::string process = std::to_string(held.pid);
  const bool held_now = each_open_file(
      proc, process.c_str(), [&](const detail::FileIdentity& file) { return file == held.file; });
  close(proc);
  return held_now;
}

}  // namespace

namespace detail {

std::optional<Holding> find_holding(const std::vector<FileIdentity>& files) {
  if (files.empty()) return std::nullopt;
  std::optional<Holding> holding;
  if (snapshot_files != nullptr) {
    if (!snapshot_walk_done) {
      walk_into(*snapshot_files);
      snapshot_walk_done = true;
    }
    // A file closed since the walk may have given its inode number to a new
    // one: a match is confirmed in that process as it is now.
    const FileIndex index_of(files);
    for (const HeldFile& held : *snapshot_files) {
      const std::optional<std::size_t> index = index_of.find(held.file);
      if (index && still_held(held)) return Holding{held.pid, *index};
    }
    return std::nullopt;
  }
  const FileIndex index_of(files);
  each_other_open_file([&](int pid, const FileIdentity& file) {
    if (const std::optional<std::size_t> index = index_of.find(file))
      holding = Holding{pid, *index};
    return holding.has_value();
  });
  return holding;
}

LeaseAnswer lease_answer(int directory, const std::string& name) {
  const int fd =
      openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return LeaseAnswer::unknown;
  // Should another process open the file while the lease stands, its break
  // is announced with SIGURG, which is ignored unless handled, instead of
  // SIGIO, which would end this program; the opener waits the few
  // microseconds until the lease is given back.
  LeaseAnswer answer = LeaseAnswer::unknown;
  if (fcntl(fd, F_SETSIG, SIGURG) == 0) {
    if (fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
      fcntl(fd, F_SETLEASE, F_UNLCK);
      answer = LeaseAnswer::not_open;
    } else if (errno == EAGAIN) {
      answer = LeaseAnswer::open;
    }
  }
  close(fd);
  return answer;
}

bool surely_not_open(int directory, const std::string& name) {
  return lease_answer(directory, name) == LeaseAnswer::not_open;
}

bool saw_every_process() {
  return snapshot_files != nullptr && snapshot_walk_done ? snapshot_saw_all : walk_saw_all;
}

bool this_process_holds(const FileIdentity& file) {
  const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) return true;  // cannot tell: not another process's, then
  const bool held =
      each_open_file(proc, "self", [&](const FileIdentity& open) { return open == file; });
  close(proc);
  return held;
}

bool unseen_holder(int directory, const std::string& name, const FileIdentity& file) {
  return !saw_every_process() && lease_answer(directory, name) == LeaseAnswer::open &&
         !this_process_holds(file);
}

bool snapshot_walked() {
  return snapshot_files != nullptr && snapshot_walk_done;
}

}  // namespace detail

OpenFilesSnapshot::OpenFilesSnapshot()
    : files_(std::make_unique<std::vector<HeldFile>>()),
      outer_(snapshot_files),
      outer_walked_(snapshot_walk_done) {
  snapshot_files = files_.get();
  snapshot_walk_done = false;
}

OpenFilesSnapshot::~OpenFilesSnapshot() {
  snapshot_files = outer_;
  snapshot_walk_done = outer_walked_;
}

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
  // Without a walk already made, the kernel vouches in microseconds for a
  // file that nobody has open: only the others are looked for in /proc,
  // which is walked only when there are any.
  const bool walk_is_free = detail::snapshot_walked();
  for (std::size_t i = 0; i < dos_paths.size(); ++i) {
    const HostPath host = resolve_dos_path(dos_paths[i]);
    struct stat status;
    if (host.status != PathStatus::ok || host.is_null_device || !entry_status(host, status) ||
        !S_ISREG(status.st_mode))
      continue;
    if (!walk_is_free) {
      const std::optional<confined::Parent> parent = confined::Parent::open(host);
      if (parent && detail::surely_not_open(parent->fd(), parent->name())) continue;
    }
    files.push_back({status.st_dev, status.st_ino});
    path_of.push_back(i);
  }
  const std::optional<detail::Holding> holding = detail::find_holding(files);
  if (holding)
    return FileHolder{holding->pid, program_name(holding->pid), dos_paths[path_of[holding->index]]};
  // Processes the look could not see (another user's): the kernel's word,
  // by the lease it will not grant, is enough.
  if (detail::saw_every_process()) return std::nullopt;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const HostPath host = resolve_dos_path(dos_paths[path_of[i]]);
    const std::optional<confined::Parent> parent = confined::Parent::open(host);
    if (parent && detail::unseen_holder(parent->fd(), parent->name(), files[i]))
      return FileHolder{0, "", dos_paths[path_of[i]]};
  }
  return std::nullopt;
}

}  // namespace platform
