/*
 * Sets up a console and toolkit over a backend that draws nothing and throws at the first wait for
 * input.
 */
#include "maint/commands/unattended_console.h"

#include "maint/maintenance_main.h"
#include "platform/console_backend.h"

namespace maint::commands {

namespace {

class UnattendedBackend : public platform::ConsoleBackend {
 public:
  int rows() const override { return 25; }
  void render(platform::Screen&) override {}
  std::optional<platform::InputEvent> wait_input(int) override { throw UnattendedWait(); }
  long free_memory_kib() override { return 0; }
};

}  // namespace

// console_ is declared before toolkit_, so it exists when the toolkit is built on it and is
// destroyed after it.
UnattendedConsole::UnattendedConsole()
    : console_(std::make_unique<platform::Console>(std::make_unique<UnattendedBackend>())),
      toolkit_(std::make_unique<toolkit::Toolkit>(*console_)) {
  toolkit_->start_up(maintenance_key_sets());
}

}  // namespace maint::commands
