// Programs on one home: KZS, KZM and KZDEFCV hold an advisory lock (flock) on
// the home directory itself for as long as they run, so that no lock file is
// ever left in the host's directories, and a crashed program's lock goes with
// its process. Work that only reads takes it shared, so readers run beside
// each other; work that may write takes it exclusive. A program that is
// refused learns who holds it; one that may wait tries again until its time
// is up.
//
//   auto lock = platform::lock_home(platform::home_host_directory());
//   if (auto* holder = std::get_if<platform::LockHolder>(&lock)) ... refuse
#pragma once

#include <optional>
#include <string>
#include <variant>

namespace platform {

// The process that holds a home; pid 0 and an empty program when it cannot
// be found (another user's process, another pid namespace).
struct LockHolder {
  int pid = 0;
  std::string program;
  // A home on an image drive whose image is refused: why, naming the image
  // (one line, Shift-JIS); pid and program then say nothing.
  std::string refusal;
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
  // Turns an exclusive lock into a shared one (readers may then join).
  void share();
  // Turns a shared lock exclusive, waiting up to `wait_seconds`; the holder
  // that keeps it shared when it cannot (the lock then stays shared).
  std::optional<LockHolder> make_exclusive(int wait_seconds);

 private:
  int fd_;
};

enum class LockMode { shared, exclusive };

// The seconds that KZ_LOCK_WAIT names (0-86400), for the programs without a
// --wait option; 0 when it is unset or no such number.
int lock_wait_from_environment();

// A home on an image drive is locked with its image (its flock), which is
// opened for that: shared or exclusive as on a folder, and waited for alike.
// Takes the lock, waiting up to `wait_seconds` (0: not at all; a shared lock
// a second at least) while another process holds it in a way that excludes
// this one: the lock, or the holder.
// The wait ends early when an ending signal is pending (output_signals.h).
std::variant<HomeLock, LockHolder> lock_home(const std::string& host_directory,
                                             LockMode mode = LockMode::exclusive,
                                             int wait_seconds = 0);

// A program that holds its home shared while it only shows what is there
// (KZS at its menus) names its lock here: the first change of a file (an
// open for writing, a transaction's commit) then turns it exclusive, or is
// refused as a file held open by the holder. KZ_LOCK_WAIT applies.
void turn_exclusive_before_writes(HomeLock* lock);
// Nothing when the program may write now; the holder otherwise. Internal to
// platform/.
std::optional<LockHolder> write_refusal();

}  // namespace platform
