// Fault injection for tests: makes the n-th call of one operation of the file
// layer fail, or ends the process just before it, from the moment it is armed,
// so that a test can watch a program meet a full disk, a vanished file or a
// crash at any chosen step. Unarmed (the programs never arm it) every check is
// one test of a plain flag.
//
//   platform::fault_injection::Countdown counting;   // counts, fails nothing
//   run();  int writes = counting.calls(Operation::write);
//   platform::fault_injection::Countdown fail_third(Operation::write, 3);
//   run();  // the third write returns 0 bytes written, the others work
//   // In a child process: ends with kStoppedExitCode at the second commit.
//   platform::fault_injection::Countdown stop(Operation::commit, 2, Action::end_process);
#pragma once

#include <array>

namespace platform::fault_injection {

// open: every open of a file, a save's scratch file included. commit: a file's
// data written through to the disk. replace: a rename that replaces its target
// (a save's final step). commit_directory: a directory's entries written
// through. link: a kept copy made (by a hard link or by copying).
enum class Operation { open, write, rename, remove, commit, replace, commit_directory, link };
inline constexpr int kOperations = 8;

enum class Action {
  fail,         // the call reports failure and does nothing
  end_process,  // the process ends at once (_exit), as if killed there
};
inline constexpr int kStoppedExitCode = 86;

namespace detail {
extern bool armed;
bool fail_now(Operation operation);
}  // namespace detail

// Asked by the file layer before it does the operation: true when this call
// is the one that shall fail. Every call is counted while armed.
inline bool should_fail(Operation operation) {
  return detail::armed && detail::fail_now(operation);
}

// Arms the layer for its lifetime: counts the calls of every operation and
// fails (or stops the process at) call number `n` (1-based) of `operation`;
// n = 0 fails nothing. One countdown at a time.
class Countdown {
 public:
  Countdown() : Countdown(Operation::open, 0) {}
  Countdown(Operation operation, int n, Action action = Action::fail);
  ~Countdown();
  Countdown(const Countdown&) = delete;
  Countdown& operator=(const Countdown&) = delete;

  int calls(Operation operation) const;
  // Whether the chosen call was reached (and failed).
  bool fired() const;
};

}  // namespace platform::fault_injection
