// KZS, the setup program: edits KZ.BIN, CHANNEL.BIN and the two board trees
// in a terminal. It takes no arguments but --help and --version and ends with
// exit code 0; a terminal that cannot show its 80 x 20 screen, or a start
// inside a home whose KZ.BIN it would not find, is refused with exit code 255
// before anything is drawn.
#include "platform/help_and_version.h"
#include "platform/home.h"
#include "platform/home_lock.h"
#include "platform/output_signals.h"
#include "platform/standard_output.h"
#include "setup/setup_program.h"
#include "store/refusal_texts.h"
#include "toolkit/terminal_program.h"

namespace {

constexpr const char* kUsage =
    "usage: KZS [--help | --version]\n"
    "The setup program of the KZ host on a terminal of at least 80 x 20: edits the\n"
    "system record KZ.BIN, the channels (CHANNEL.BIN) and the message and file\n"
    "board trees. Start it in the host's home directory with KZ_HOME set to it;\n"
    "KZ_DRIVE_A ... KZ_DRIVE_Z name the folders of the DOS drives. A drive may\n"
    "also be a DOS partition of a PC-9801 hard-disk image (NHD, HDI or raw;\n"
    "IMAGE#N for the N-th); KZ_HOME is then a DOS path, and the emulator must be\n"
    "stopped:\n"
    "  KZ_DRIVE_A=$HOME/pc98/hdd.nhd KZ_HOME='A:\\BBS' KZS\n"
    "See KZS(1).\n";

}  // namespace

int main(int argc, char** argv) {
  platform::ignore_output_signals();
  platform::init_standard_output();
  if (auto code = platform::answer_help_or_version(argc, argv, "KZS", kUsage)) return *code;
  if (auto notice = platform::home_elsewhere_notice()) {
    platform::print(*notice);
    platform::flush_standard_output();
    return 255;
  }
  // Beside readers while it only shows the settings; alone on the home from
  // its first save (a writer then refuses it, naming itself). Told before the
  // terminal is touched.
  auto home_lock = store::lock_home_or_say_who(platform::LockMode::shared);
  if (!home_lock) return 255;
  platform::turn_exclusive_before_writes(&*home_lock);
  return toolkit::run_on_terminal(setup::run_setup_program);
}
