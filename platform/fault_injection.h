// Fault injection for tests: makes the n-th open, write, rename or remove of
// the file layer fail from the moment it is armed, so that a test can watch a
// program meet a full disk or a vanished file at any chosen step. Unarmed (the
// programs never arm it) every check is one test of a plain flag.
//
//   platform::fault_injection::Countdown counting;   // counts, fails nothing
//   run();  int writes = counting.calls(Operation::write);
//   platform::fault_injection::Countdown fail_third(Operation::write, 3);
//   run();  // the third write returns 0 bytes written, the others work
#pragma once

#include <array>

namespace platform::fault_injection {

enum class Operation { open, write, rename, remove };
inline constexpr int kOperations = 4;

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
// fails call number `n` (1-based) of `operation`; n = 0 fails nothing. One
// countdown at a time.
class Countdown {
 public:
  Countdown() : Countdown(Operation::open, 0) {}
  Countdown(Operation operation, int n);
  ~Countdown();
  Countdown(const Countdown&) = delete;
  Countdown& operator=(const Countdown&) = delete;

  int calls(Operation operation) const;
  // Whether the chosen call was reached (and failed).
  bool fired() const;
};

}  // namespace platform::fault_injection
