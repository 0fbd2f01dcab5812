/*
 * Checks that the serial clock counts as 2.4576 MHz when KZ_SERIAL_CLOCK is unset or says 2.4576,
 * and not when it says 1.9968.
 */
#include "platform/machine.h"

#include <gtest/gtest.h>

#include "support/temp_tree.h"

namespace {

using testing_support::ScopedEnv;

TEST(SerialClock, IsTheFasterOneUnlessSetOtherwise) {
  {
    ScopedEnv unset("KZ_SERIAL_CLOCK", nullptr);
    EXPECT_TRUE(platform::serial_clock_is_2_4576_mhz());
  }
  {
    ScopedEnv slow("KZ_SERIAL_CLOCK", "1.9968");
    EXPECT_FALSE(platform::serial_clock_is_2_4576_mhz());
  }
  {
    ScopedEnv fast("KZ_SERIAL_CLOCK", "2.4576");
    EXPECT_TRUE(platform::serial_clock_is_2_4576_mhz());
  }
}

}  // namespace
