/*
 * Keeps one global call count per operation, which constructing or destroying a Countdown resets,
 * and makes the chosen call fail or end the process.
 */
#include "platform/fault_injection.h"

#include <unistd.h>

namespace platform::fault_injection {

namespace {

struct State {
  Operation operation = Operation::open;
  int fail_at = 0;
  Action action = Action::fail;
  bool fired = false;
  std::array<int, kOperations> calls{};
};

State state;

int index(Operation operation) {
  return static_cast<int>(operation);
}

}  // namespace

namespace detail {

bool armed = false;

bool fail_now(Operation operation) {
  // Counted before the comparison, so calls that pass are counted too; counts start at 1, so a
  // fail_at of 0 never matches.
  const int count = ++state.calls[index(operation)];
  if (operation != state.operation || count != state.fail_at) return false;
  // _exit skips destructors and leaves stdio buffers unflushed.
  if (state.action == Action::end_process) _exit(kStoppedExitCode);
  state.fired = true;
  return true;
}

}  // namespace detail

Countdown::Countdown(Operation operation, int n, Action action) {
  state = State{operation, n, action, false, {}};
  detail::armed = true;
}

Countdown::~Countdown() {
  detail::armed = false;
  state = State{};
}

int Countdown::calls(Operation operation) const {
  return state.calls[index(operation)];
}

bool Countdown::fired() const {
  return state.fired;
}

}  // namespace platform::fault_injection
