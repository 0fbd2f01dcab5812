// Modes M and F: MESS.DEF / FILE.DEF to the board record and chain files and back.
#pragma once

#include "defcv/converter.h"

namespace defcv {

// Runs the conversion of the options' mode (message or file boards) in the
// direction of the options; returns the exit code.
int run_board_conversion(Converter& converter);

}  // namespace defcv
