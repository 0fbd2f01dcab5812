// Confined opening of host paths; the rules are in confined_path.h.
#include "platform/confined_path.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

namespace platform::confined {

namespace {

// Set by the first ENOSYS from openat2 and not reset, so later calls go straight to the component
// walk instead of retrying the system call.
bool openat2_missing = false;

// The base directory, for resolving beneath it.
int open_base(const std::string& base) {
  // O_PATH is enough for a descriptor that only serves as a starting point, and it needs no read
  // permission on the directory.
  return ::open(base.empty() ? "." : base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Empty components are dropped: "a//b/" gives "a" and "b", and "" gives an empty list.
std::vector<std::string> split(const std::string& below) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= below.size()) {
    std::size_t slash = below.find('/', start);
    if (slash == std::string::npos) slash = below.size();
    if (slash > start) parts.push_back(below.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

// Without openat2: component by component, following no link at all.
int open_without_links(int base, const std::string& below, int flags, mode_t mode) {
  const std::vector<std::string> parts = split(below);
  // The walk closes each directory it leaves, so it starts from a descriptor of its own and the
  // caller's base stays open. AT_FDCWD is no real descriptor and cannot be duplicated, hence the
  // open of ".".
  int directory = base == AT_FDCWD ? ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC) : dup(base);
  // Opens all components but the last. For "a/b/c" it steps into "a", then "b", and leaves "c" to
  // the openat below, which applies the caller's flags.
  for (std::size_t i = 0; directory >= 0 && i + 1 < parts.size(); ++i) {
    const int next =
        openat(directory, parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // close may overwrite errno, and the caller needs the reason why openat failed.
    const int error = errno;
    ::close(directory);
    errno = error;
    // A failed step puts -1 here, which ends the loop with the previous directory already closed.
    directory = next;
  }
  if (directory < 0) return -1;
  const int fd = openat(directory, parts.empty() ? "." : parts.back().c_str(), flags, mode);
  const int error = errno;
  ::close(directory);
  errno = error;
  return fd;
}

int open_beneath(int base, const std::string& below, int flags, mode_t mode) {
  // An empty path would fail with ENOENT, so the base itself is opened as ".".
  if (below.empty()) return openat(base, ".", flags, mode);
  if (!openat2_missing) {
    open_how how{};
    how.flags = static_cast<unsigned>(flags);
    // openat2 rejects a mode that the flags have no use for, where openat ignores it.
    how.mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = syscall(SYS_openat2, base, below.c_str(), &how, sizeof how);
    // Only ENOSYS leads to the fallback. A refusal such as EXDEV or ELOOP is final and must not be
    // retried by other means.
    if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
    openat2_missing = true;
  }
  return open_without_links(base, below, flags, mode);
}

// Chooses how to resolve by the base: "/" opens the full path directly, "" resolves from the
// current directory, and any other base is opened for the length of this call.
int open_path(const std::string& base, const std::string& below, const std::string& path, int flags,
              mode_t mode) {
  flags |= O_CLOEXEC;
  if (base == "/") return ::open(path.c_str(), flags, mode);
  // The current directory needs no descriptor of its own to resolve beneath.
  if (base.empty()) return open_beneath(AT_FDCWD, below, flags, mode);
  // A base directory itself: opening it through its descriptor is opening it.
  if (below.empty() && (flags & O_DIRECTORY) != 0 && (flags & (O_CREAT | O_NOFOLLOW)) == 0)
    return ::open(base.c_str(), flags, mode);
  const int base_fd = open_base(base);
  if (base_fd < 0) return -1;
  const int fd = open_beneath(base_fd, below, flags, mode);
  // Kept across the close so that the caller sees the error of the open itself.
  const int error = errno;
  ::close(base_fd);
  errno = error;
  return fd;
}

}  // namespace

int open_file(const HostPath& host, int flags, mode_t mode) {
  if (host.is_null_device) return ::open(host.path.c_str(), flags | O_CLOEXEC, mode);
  // The held directory's descriptor is only borrowed here, so it is not closed afterwards.
  if (host.directory_fd >= 0)
    return open_beneath(host.directory_fd, host.name(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
  return open_path(host.base, host.below, host.path, flags | O_NOFOLLOW, mode);
}

// Leaves out O_NOFOLLOW, unlike open_file, because a directory may be reached through a link.
int open_directory(const HostPath& host) {
  if (host.is_null_device) {
    errno = ENOTDIR;
    return -1;
  }
  if (host.directory_fd >= 0)
    return open_beneath(host.directory_fd, host.name(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  return open_path(host.base, host.below, host.path, O_RDONLY | O_DIRECTORY, 0);
}

std::optional<Parent> Parent::open(const HostPath& host) {
  // With nothing below the base there is no last component to work on, so no parent can be named.
  if (host.is_null_device || host.below.empty()) {
    errno = EISDIR;
    return std::nullopt;
  }
  if (host.directory_fd >= 0) {
    const std::size_t slash = host.path.rfind('/');
    return Parent(host.directory_fd, host.path.substr(0, slash == 0 ? 1 : slash), host.name(),
                  false);
  }
  // Splits at the last slash: "a/b/c" gives the name "c" in "a/b", while "c" alone gives an empty
  // below, which means the base itself.
  const std::size_t slash = host.below.rfind('/');
  const std::string name = slash == std::string::npos ? host.below : host.below.substr(slash + 1);
  const std::string below = slash == std::string::npos ? "" : host.below.substr(0, slash);
  // Same split on the host path: "/x/c" gives "/x", "/c" keeps its slash as "/", and "c" leaves
  // the directory empty for the current one.
  const std::size_t path_slash = host.path.rfind('/');
  std::string directory;
  if (path_slash != std::string::npos)
    directory = host.path.substr(0, path_slash == 0 ? 1 : path_slash);
  // The directory itself may be reached through a link beneath the base;
  // only its entries are worked on.
  const int fd = host.base == "/"
                     ? ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                     : open_path(host.base, below, directory, O_RDONLY | O_DIRECTORY, 0);
  if (fd < 0) return std::nullopt;
  return Parent(fd, std::move(directory), name);
}

Parent::Parent(Parent&& other) noexcept
    : fd_(other.fd_),
      owned_(other.owned_),
      directory_(std::move(other.directory_)),
      name_(std::move(other.name_)) {
  // Without this both objects would close the same descriptor.
  other.fd_ = -1;
}

Parent::~Parent() {
  if (fd_ >= 0 && owned_) ::close(fd_);
}

// After an owned descriptor is released, fd() is -1 and the destructor closes nothing. A held one
// stays in place, and the caller gets the duplicate, or -1 if dup fails.
int Parent::release() {
  if (!owned_) return dup(fd_);
  return std::exchange(fd_, -1);
}

std::string Parent::host_path(const std::string& name) const {
  if (directory_.empty()) return name;
  if (directory_.back() == '/') return directory_ + name;
  return directory_ + "/" + name;
}

bool Parent::commit() const {
  // EINVAL: a file system that has nothing to write through for directories.
  return fsync(fd_) == 0 || errno == EINVAL;
}

}  // namespace platform::confined
