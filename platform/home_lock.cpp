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

namespace {

// The home's image drive with its lock taken for `operation`, as a lock of
// its own (a second descriptor of the image, so that the lock stays with the
// drive): a home lock, nothing while another program of ours holds it in a
// way that excludes this one (`error` EWOULDBLOCK), or the image's refusal.
std::variant<HomeLock, LockHolder, std::monostate> lock_image_home(int operation, int& error,
                                                                   std::string& image_path) {
  const image::HomeDrive drive = image::open_home_drive();
  image_path = drive.image_path;
  if (drive.lock_fd < 0) {
    if (!drive.locked_by_ours) return LockHolder{0, "", drive.refusal};
    error = EWOULDBLOCK;
    return std::monostate{};
  }
  if (flock(drive.lock_fd, operation) == 0) return HomeLock(dup(drive.lock_fd));
  error = errno;
  // A refused conversion may have let the drive's shared lock go.
  flock(drive.lock_fd, LOCK_SH | LOCK_NB);
  return std::monostate{};
}

}  // namespace

std::variant<HomeLock, LockHolder> lock_home(const std::string& host_directory, LockMode mode,
                                             int wait_seconds) {
  const bool on_image = !image::image_home().empty() && image::image_home() == host_directory;
  const int fd = on_image ? -1
                          : open(host_directory.empty() ? "." : host_directory.c_str(),
                                 O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (!on_image && fd < 0) return HomeLock(-1);
  const int operation = (mode == LockMode::shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  // Tries ten times a second: a holder's end is seen soon enough, and the
  // wait stays interruptible while the ending signals are held back.
  constexpr long kTryEveryNanoseconds = 100'000'000;
  int error = 0;
  std::string image_path;
  // A reader waits a second at least: another reader may hold the lock
  // alone for the moment in which it takes back a cut-off save.
  const long kReaderTries = 10;
  long tries = static_cast<long>(wait_seconds) * 10;
  if (mode == LockMode::shared) tries = std::max(tries, kReaderTries);
  for (;; --tries) {
    if (on_image) {
      auto taken = lock_image_home(operation, error, image_path);
      if (auto* lock = std::get_if<HomeLock>(&taken)) return std::move(*lock);
      if (auto* refused = std::get_if<LockHolder>(&taken)) return std::move(*refused);
    } else {
      if (flock(fd, operation) == 0) return HomeLock(fd);
      error = errno;
    }
    if (error != EWOULDBLOCK || tries <= 0 || pending_ending_signal() != 0) break;
    const timespec pause{0, kTryEveryNanoseconds};
    nanosleep(&pause, nullptr);
  }
  struct stat home {};
  bool known = false;
  if (on_image) {
    known = stat(image_path.c_str(), &home) == 0;
  } else {
    known = fstat(fd, &home) == 0;
    close(fd);
  }
  if (error != EWOULDBLOCK) return HomeLock(-1);
  LockHolder holder;
  if (known) holder.pid = holder_pid(home, mode, on_image ? getpid() : 0);
  if (holder.pid > 0) holder.program = program_name(holder.pid);
  return holder;
}

}  // namespace platform
