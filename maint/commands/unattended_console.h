// The console of an unattended run: the screens' maintenance code runs on a
// virtual screen that nobody sees, with its notice and error boxes sent to
// the command line's output (Toolkit::set_box_sink) instead of waiting for a
// key. Nothing on the way of a run reads a key; should something wait all
// the same, the wait ends the run with UnattendedWait instead of blocking.
//
//   UnattendedConsole console;
//   console.toolkit().set_box_sink([&](auto kind, std::string_view text) { ... });
//   maintain_file_board(context_with(console.toolkit()), board);
#pragma once

#include <memory>
#include <stdexcept>

#include "platform/console_device.h"
#include "toolkit/toolkit.h"

namespace maint::commands {

class UnattendedWait : public std::runtime_error {
 public:
  UnattendedWait() : std::runtime_error("an unattended run waited for a key") {}
};

class UnattendedConsole {
 public:
  UnattendedConsole();
  toolkit::Toolkit& toolkit() { return *toolkit_; }

 private:
  std::unique_ptr<platform::Console> console_;
  std::unique_ptr<toolkit::Toolkit> toolkit_;
};

}  // namespace maint::commands
