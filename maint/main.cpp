// KZM, the maintenance program: shows the message and file board trees with
// their counts, prunes the oldest messages of a message board and compacts a
// file board. Run without arguments from the host's home directory while the
// host is not running; with a command (maint/commands/command_line.h) it does
// one task without the terminal.
#include <string>
#include <vector>

#include "maint/commands/command_line.h"
#include "maint/maintenance_main.h"
#include "platform/help_and_version.h"
#include "platform/home.h"
#include "platform/output_signals.h"
#include "platform/standard_output.h"
#include "store/refusal_texts.h"
#include "toolkit/terminal_program.h"

namespace {

constexpr const char* kUsage =
    "usage: KZM [--help | --version]\n"
    "       KZM list [--json]\n"
    "       KZM prune BOARD (--remove N | --keep N | --before YYYY-MM-DD) [--dry-run] [--json]\n"
    "       KZM compact (BOARD | --all) [--dry-run] [--json]\n"
    "       KZM check [BOARD...] [--json]\n"
    "       KZM undo [--dry-run] [--json]\n"
    "Without a command, the maintenance program of the KZ host on a terminal of\n"
    "at least 80 x 20: lists both board trees with their counts, removes the\n"
    "oldest messages of a message board and compacts a file board. With a\n"
    "command it works without a terminal; every command also takes --log FILE.\n"
    "Exit codes: 0 done, 1 check found problems, 2 usage error, 3 refused,\n"
    "4 a run failed part-way. KZ_HOME names the host's home directory (KZ.BIN,\n"
    "ID.DAT and the board files); KZ_DRIVE_A ... KZ_DRIVE_Z name the folders of\n"
    "the DOS drives. See KZM(1).\n";

}  // namespace

int main(int argc, char** argv) {
  platform::ignore_output_signals();
  platform::init_standard_output();
  if (auto code = platform::answer_help_or_version(argc, argv, "KZM", kUsage)) return *code;
  if (argc > 1)
    return maint::commands::run_command_line(std::vector<std::string>(argv + 1, argv + argc));
  // One program per home, told before anything is read or drawn.
  const auto home_lock = store::lock_home_or_say_who();
  if (!home_lock) return 255;
  maint::MaintenanceRecords records;
  // Before the terminal is touched, so that the message stays readable.
  if (!maint::load_configuration(records)) {
    platform::print(platform::home_elsewhere_notice().value_or(maint::kSystemRecordBroken));
    platform::flush_standard_output();
    return 255;
  }
  return toolkit::run_on_terminal(
      [&](toolkit::Toolkit& tk) { return maint::run_maintenance(tk, records); });
}
