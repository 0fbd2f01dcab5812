/*
 * Answers from the environment, read afresh on each call.
 */
#include "platform/machine.h"

#include <cstdlib>
#include <string_view>

namespace platform {

bool serial_clock_is_2_4576_mhz() {
  const char* setting = std::getenv("KZ_SERIAL_CLOCK");
  // The text must match exactly: "1.99680" still gives true.
  return setting == nullptr || std::string_view(setting) != "1.9968";
}

}  // namespace platform
