// Facts about the machine that the PC-9801 kept in its BIOS work area.
#pragma once

namespace platform {

// The serial clock of the machine, which decides the speeds channel 1 offers:
// true for 2.4576 MHz (the default), false when KZ_SERIAL_CLOCK=1.9968.
bool serial_clock_is_2_4576_mhz();

}  // namespace platform
