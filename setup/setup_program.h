// The run of the setup program KZS on a console: the records in memory, the
// screen saved and the console started, the title line, the top menu of the
// four configuration files with a fresh editor for every choice, and at the
// end the screen given back as it was found.
//
//   platform::Console console(std::move(backend));
//   toolkit::Toolkit tk(console);
//   return setup::run_setup_program(tk);
#pragma once

#include "toolkit/toolkit.h"

namespace setup {

// Title line texts of KZS.
inline constexpr const char* program_title = "VE Voded";
inline constexpr const char* program_label = "ＫＺＳ";
inline constexpr const char* program_version = "ver1.31.1";
inline constexpr const char* program_notice = "Setup";

// Runs KZS until the operator leaves it; returns the exit code, 0.
int run_setup_program(toolkit::Toolkit& toolkit);

}  // namespace setup
