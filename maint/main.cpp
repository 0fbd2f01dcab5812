// KZM, the maintenance program: shows the message and file board trees with
// their counts, prunes the oldest messages of a message board and compacts a
// file board. Run without arguments from the host's home directory while the
// host is not running.
#include <memory>
#include <string>

#include "maint/maintenance_main.h"
#include "platform/console_device.h"
#include "platform/standard_output.h"
#include "platform/terminal_backend.h"

int main() {
  platform::init_standard_output();
  maint::MaintenanceRecords records;
  // Before the terminal is touched, so that the message stays readable.
  if (!maint::load_configuration(records)) {
    platform::print(maint::kSystemRecordBroken);
    platform::flush_standard_output();
    return 255;
  }
  std::string error;
  std::unique_ptr<platform::TerminalBackend> backend = platform::TerminalBackend::open(error);
  if (!backend) {
    platform::print(error);
    platform::flush_standard_output();
    return 255;
  }
  platform::Console console(std::move(backend));
  toolkit::Toolkit tk(console);
  return maint::run_maintenance(tk, records);
}
