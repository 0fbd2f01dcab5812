#include "platform/output_signals.h"

#include <signal.h>

namespace platform {

void ignore_output_signals() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

}  // namespace platform
