// KZM, the maintenance program: shows the message and file board trees with
// their counts, prunes the oldest messages of a message board and compacts a
// file board. Run without arguments from the host's home directory while the
// host is not running; with a command (maint/commands/command_line.h) it does
// one task without the terminal.
#include <string>
#include <vector>

#include "maint/commands/command_line.h"
#include "maint/commands/missing_paths.h"
#include "maint/maintenance_main.h"
#include "platform/file.h"
#include "platform/help_and_version.h"
#include "platform/home.h"
#include "platform/output_signals.h"
#include "platform/standard_output.h"
#include "store/path_join.h"
#include "store/refusal_texts.h"
#include "toolkit/terminal_program.h"

int main(int argc, char** argv) {
  platform::ignore_output_signals();
  platform::init_standard_output();
  // The command line's words are readable in every locale, UTF-8 where the
  // locale's codeset cannot hold Japanese.
  if (argc > 1) platform::set_output_codeset(platform::OutputCodeset::utf8_unless_shift_jis);
  // A command's own --help is the command's; only KZM --help is the whole.
  if (argc > 1 && argv[1][0] != '-')
    return maint::commands::run_command_line(std::vector<std::string>(argv + 1, argv + argc));
  const std::string usage = maint::commands::general_help();
  if (argc == 2 && std::string_view(argv[1]) == "-h") {
    platform::print(usage);
    platform::flush_standard_output();
    return 0;
  }
  if (auto code = platform::answer_help_or_version(argc, argv, "KZM", usage)) return *code;
  if (argc > 1)
    return maint::commands::run_command_line(std::vector<std::string>(argv + 1, argv + argc));
  // One program per home, told before anything is read or drawn.
  const auto home_lock = store::lock_home_or_say_who();
  if (!home_lock) return 255;
  maint::MaintenanceRecords records;
  // Before the terminal is touched, so that the message stays readable.
  if (!maint::load_configuration(records)) {
    const auto elsewhere = platform::home_elsewhere_notice();
    platform::print(elsewhere.value_or(maint::kSystemRecordBroken));
    platform::flush_standard_output();
    // Where it looked, so that a wrong KZ_HOME reads as one at once.
    const std::string system = store::path_join(platform::home_dos_directory(), "KZ.BIN");
    if (!elsewhere)
      platform::print_error(
          "KZM: " +
          (platform::modification_time(system)
               ? maint::commands::dos_and_host(system) + " は KZ.BIN として読めません"
               : maint::commands::missing_text(system)) +
          "\n");
    return 255;
  }
  return toolkit::run_on_terminal(
      [&](toolkit::Toolkit& tk) { return maint::run_maintenance(tk, records); });
}
