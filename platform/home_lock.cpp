// The home lock. The holder of a flock is found in /proc/locks, whose lines
// name the lock's kind, the pid and the locked file as major:minor:inode of
// its device in hexadecimal:
//   1: FLOCK  ADVISORY  WRITE 4242 fd:01:1573003 0 EOF
// Lines with "->" are processes waiting for a lock, not holding one.
#include "platform/home_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/open_files.h"

namespace platform {

namespace {

int holder_pid(const struct stat& home) {
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    if (line.find("->") != std::string::npos) continue;
    std::istringstream fields(line);
    std::string number, kind, advisory, access, device;
    int pid = 0;
    if (!(fields >> number >> kind >> advisory >> access >> pid >> device) || kind != "FLOCK")
      continue;
    unsigned major_number = 0, minor_number = 0;
    unsigned long long inode = 0;
    if (std::sscanf(device.c_str(), "%x:%x:%llu", &major_number, &minor_number, &inode) != 3)
      continue;
    if (major_number == major(home.st_dev) && minor_number == minor(home.st_dev) &&
        inode == home.st_ino)
      return pid;
  }
  return 0;
}

}  // namespace

HomeLock& HomeLock::operator=(HomeLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

HomeLock::~HomeLock() {
  if (fd_ >= 0) close(fd_);
}

std::variant<HomeLock, LockHolder> lock_home(const std::string& host_directory) {
  const int fd = open(host_directory.empty() ? "." : host_directory.c_str(),
                      O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return HomeLock(-1);
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return HomeLock(fd);
  const int error = errno;
  struct stat home {};
  const bool known = fstat(fd, &home) == 0;
  close(fd);
  if (error != EWOULDBLOCK) return HomeLock(-1);
  LockHolder holder;
  if (known) holder.pid = holder_pid(home);
  if (holder.pid > 0) holder.program = program_name(holder.pid);
  return holder;
}

}  // namespace platform
