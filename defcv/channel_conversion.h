// Mode C: CHANNEL.DEF (ten blocks of positional lines) to CHANNEL.BIN and back.
#pragma once

#include "defcv/converter.h"

namespace defcv {

// Runs the conversion in the direction of the options; returns the exit code.
int run_channel_conversion(Converter& converter);

}  // namespace defcv
