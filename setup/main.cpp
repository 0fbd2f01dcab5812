// KZS, the setup program: edits KZ.BIN, CHANNEL.BIN and the two board trees
// in a terminal. It takes no arguments and ends with exit code 0; a terminal
// that cannot show its 80 x 20 screen is refused with exit code 255 before
// anything is drawn.
#include <memory>
#include <string>

#include "platform/console_device.h"
#include "platform/standard_output.h"
#include "platform/terminal_backend.h"
#include "setup/setup_program.h"

int main() {
  platform::init_standard_output();
  std::string error;
  std::unique_ptr<platform::TerminalBackend> backend = platform::TerminalBackend::open(error);
  if (!backend) {
    platform::print(error);
    platform::flush_standard_output();
    return 255;
  }
  platform::Console console(std::move(backend));
  toolkit::Toolkit toolkit(console);
  return setup::run_setup_program(toolkit);
}
