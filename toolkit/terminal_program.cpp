/*
 * Opens the terminal, builds a console and a toolkit on it and hands control to the caller's
 * program.
 */
#include "toolkit/terminal_program.h"

#include <memory>
#include <string>

#include "platform/console_device.h"
#include "platform/standard_output.h"
#include "platform/terminal_backend.h"

namespace toolkit {

int run_on_terminal(const std::function<int(Toolkit&)>& program) {
  std::string error;
  std::unique_ptr<platform::TerminalBackend> backend = platform::TerminalBackend::open(error);
  if (!backend) {
    platform::print(error);
    platform::flush_standard_output();
    return 255;
  }
  // Declared before the toolkit and so destroyed after it, because the toolkit keeps a reference
  // to the console.
  platform::Console console(std::move(backend));
  Toolkit toolkit(console);
  return program(toolkit);
}

}  // namespace toolkit
