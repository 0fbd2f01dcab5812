// The start of a full-screen program: the terminal is opened (one that cannot
// show the 80 x 20 screen is refused with its message on standard output and
// exit code 255, before anything is drawn), and the program's screens run on
// a toolkit over it.
//
//   int main() {
//     platform::init_standard_output();
//     return toolkit::run_on_terminal([](toolkit::Toolkit& tk) { return run(tk); });
//   }
#pragma once

#include <functional>

#include "toolkit/toolkit.h"

namespace toolkit {

// Returns the program's exit code, or 255 when the terminal was refused.
int run_on_terminal(const std::function<int(Toolkit&)>& program);

}  // namespace toolkit
