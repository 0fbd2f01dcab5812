#include "platform/output_signals.h"

#include <signal.h>

namespace platform {

void ignore_output_signals() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

}  // namespace platform

namespace platform {

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void hold_ending_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : kEndingSignals) sigaddset(&set, signal_number);
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

int pending_ending_signal() {
  sigset_t pending;
  if (sigpending(&pending) != 0) return 0;
  for (int signal_number : kEndingSignals)
    if (sigismember(&pending, signal_number) == 1) return signal_number;
  return 0;
}

}  // namespace platform
