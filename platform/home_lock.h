// One program per home: KZS, KZM and KZDEFCV hold an exclusive advisory lock
// (flock) on the home directory itself for as long as they run, so that no
// lock file is ever left in the host's directories, and a crashed program's
// lock goes with its process. A second program on the home learns who holds it.
//
//   auto lock = platform::lock_home(platform::home_host_directory());
//   if (auto* holder = std::get_if<platform::LockHolder>(&lock)) ... refuse
#pragma once

#include <string>
#include <variant>

namespace platform {

// The process that holds a home; pid 0 and an empty program when it cannot
// be found (another user's process, another pid namespace).
struct LockHolder {
  int pid = 0;
  std::string program;
};

class HomeLock {
 public:
  explicit HomeLock(int fd) : fd_(fd) {}
  HomeLock(HomeLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  HomeLock& operator=(HomeLock&& other) noexcept;
  HomeLock(const HomeLock&) = delete;
  HomeLock& operator=(const HomeLock&) = delete;
  ~HomeLock();

  // False when the home could not be opened or locked at all (missing, a file
  // system without locks): there is then nothing that two programs could
  // share a lock on, and the program goes on.
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Takes the lock without waiting: the lock, or the holder when another
// process has it.
std::variant<HomeLock, LockHolder> lock_home(const std::string& host_directory);

}  // namespace platform
