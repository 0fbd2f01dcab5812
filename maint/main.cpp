// KZM, the maintenance program: shows the message and file board trees with
// their counts, prunes the oldest messages of a message board and compacts a
// file board. Run without arguments from the host's home directory while the
// host is not running.
#include "maint/maintenance_main.h"
#include "platform/standard_output.h"
#include "toolkit/terminal_program.h"

int main() {
  platform::init_standard_output();
  maint::MaintenanceRecords records;
  // Before the terminal is touched, so that the message stays readable.
  if (!maint::load_configuration(records)) {
    platform::print(maint::kSystemRecordBroken);
    platform::flush_standard_output();
    return 255;
  }
  return toolkit::run_on_terminal(
      [&](toolkit::Toolkit& tk) { return maint::run_maintenance(tk, records); });
}
