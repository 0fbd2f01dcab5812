// Links the command line alone: its commands must need the engine, the store
// and the platform only, never the toolkit, so that KZM works from cron
// without a screen. Building this program is the test; it does nothing when
// run.
#include "maint/commands/command_line.h"

int main(int argc, char**) {
  // Taken only when asked for, so that nothing runs; the linker needs it all.
  volatile bool use = argc > 99;
  if (use) return maint::commands::run_command_line({"list"});
  return 0;
}
