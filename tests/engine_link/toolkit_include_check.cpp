// A command-line source that includes a header of the screens. It must not
// compile: the command line sees the headers of the engine, the store and
// the platform only. The test builds it and expects the include to fail.
#include "maint/commands/command_line.h"
#include "toolkit/toolkit.h"

int toolkit_include_check() {
  return 0;
}
