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

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/image_files.h"
#include "platform/open_files.h"
#include "platform/output_signals.h"

namespace platform {

namespace {

// A holder that excludes a lock of `mode`: for a shared one only a writer.
// `self`: a pid whose locks are left out (this program's own shared lock).
int holder_pid(const struct stat& home, LockMode mode, int self = 0) {
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    if (line.find("->") != std::string::npos) continue;
    std::istringstream fields(line);
    std::string number, kind, advisory, access, device;
    int pid = 0;
    if (!(fields >> number >> kind >> advisory >> access >> pid >> device) || kind != "FLOCK")
      continue;
    if (mode == LockMode::shared && access != "WRITE") continue;
    if (pid == self) continue;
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

void HomeLock::share() {
  if (fd_ >= 0) flock(fd_, LOCK_SH);
}

std::optional<LockHolder> HomeLock::make_exclusive(int wait_seconds) {
  if (fd_ < 0) return std::nullopt;
  for (long tries = static_cast<long>(wait_seconds) * 10;; --tries) {
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return std::nullopt;
    // A refused conversion may have let the shared lock go: taken again.
    flock(fd_, LOCK_SH | LOCK_NB);
    if (tries <= 0 || pending_ending_signal() != 0) break;
    const timespec pause{0, 100'000'000};
    nanosleep(&pause, nullptr);
  }
  LockHolder holder;
  struct stat home {};
  if (fstat(fd_, &home) == 0) holder.pid = holder_pid(home, LockMode::exclusive, getpid());
  if (holder.pid > 0) holder.program = program_name(holder.pid);
  return holder;
}

namespace {

HomeLock* lock_to_turn = nullptr;
bool turned = false;

}  // namespace

void turn_exclusive_before_writes(HomeLock* lock) {
  lock_to_turn = lock;
  turned = false;
}

std::optional<LockHolder> write_refusal() {
  if (lock_to_turn == nullptr || turned) return std::nullopt;
  auto holder = lock_to_turn->make_exclusive(lock_wait_from_environment());
  turned = !holder;
  return holder;
}

int lock_wait_from_environment() {
  const char* value = std::getenv("KZ_LOCK_WAIT");
  if (value == nullptr || *value == '\0') return 0;
  char* end = nullptr;
  const long seconds = std::strtol(value, &end, 10);
  return *end == '\0' && seconds >= 0 && seconds <= 86400 ? static_cast<int>(seconds) : 0;
}

HomeLock::~HomeLock() {
  if (fd_ >= 0) close(fd_);
}

std::variant<HomeLock, LockHolder> lock_home(const std::string& host_directory, LockMode mode,
                                             int wait_seconds) {
  if (const std::string home = image::image_home(); !home.empty() && home == host_directory) {
    std::string refusal = image::open_home_drive();
    if (refusal.empty()) return HomeLock(-1);
    LockHolder holder;
    holder.refusal = std::move(refusal);
    return holder;
  }
  const int fd = open(host_directory.empty() ? "." : host_directory.c_str(),
                      O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return HomeLock(-1);
  const int operation = (mode == LockMode::shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  // Tries ten times a second: a holder's end is seen soon enough, and the
  // wait stays interruptible while the ending signals are held back.
  constexpr long kTryEveryNanoseconds = 100'000'000;
  int error = 0;
  // A reader waits a second at least: another reader may hold the lock
  // alone for the moment in which it takes back a cut-off save.
  const long kReaderTries = 10;
  long tries = static_cast<long>(wait_seconds) * 10;
  if (mode == LockMode::shared) tries = std::max(tries, kReaderTries);
  for (;; --tries) {
    if (flock(fd, operation) == 0) return HomeLock(fd);
    error = errno;
    if (error != EWOULDBLOCK || tries <= 0 || pending_ending_signal() != 0) break;
    const timespec pause{0, kTryEveryNanoseconds};
    nanosleep(&pause, nullptr);
  }
  struct stat home {};
  const bool known = fstat(fd, &home) == 0;
  close(fd);
  if (error != EWOULDBLOCK) return HomeLock(-1);
  LockHolder holder;
  if (known) holder.pid = holder_pid(home, mode);
  if (holder.pid > 0) holder.program = program_name(holder.pid);
  return holder;
}

}  // namespace platform
