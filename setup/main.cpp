// KZS, the setup program: edits KZ.BIN, CHANNEL.BIN and the two board trees
// in a terminal. It takes no arguments and ends with exit code 0; a terminal
// that cannot show its 80 x 20 screen is refused with exit code 255 before
// anything is drawn.
#include "platform/standard_output.h"
#include "setup/setup_program.h"
#include "toolkit/terminal_program.h"

int main() {
  platform::init_standard_output();
  return toolkit::run_on_terminal(setup::run_setup_program);
}
