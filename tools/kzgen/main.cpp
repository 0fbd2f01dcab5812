// kzgen OUTDIR [options]: writes a BBS home and prints the settings that
// point the tools at it.
#include <iostream>
#include <vector>

#include "platform/help_and_version.h"
#include "platform/output_signals.h"
#include "tools/kzgen/generator.h"
#include "tools/kzgen/settings.h"

int main(int argc, char** argv) {
  platform::ignore_output_signals();
  if (auto code = platform::answer_help_or_version(argc, argv, "kzgen", kzgen::kUsage))
    return *code;
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  kzgen::CommandLine command_line = kzgen::parse_command_line(arguments);
  if (command_line.help) {
    std::cout << kzgen::kUsage;
    return 0;
  }
  if (!command_line.settings) {
    std::cerr << "kzgen: " << command_line.error << "\n" << kzgen::kUsage;
    return 2;
  }
  try {
    const kzgen::Settings& settings = *command_line.settings;
    kzgen::HomeSummary home = settings.image.empty() ? kzgen::generate_home(settings)
                                                     : kzgen::generate_image_home(settings);
    int messages = 0, entries = 0;
    for (const auto& board : home.message_boards) messages += board.count;
    for (const auto& board : home.file_boards) entries += board.entries;
    std::cerr << "kzgen: " << home.message_boards.size() << " message boards with " << messages
              << " messages, " << home.file_boards.size() << " file boards with " << entries
              << " entries, " << home.users << " users\n";
    std::cout << "KZ_DRIVE_A=" << home.drive_root << "\n"
              << "KZ_HOME=" << home.home << "\n";
  } catch (const std::exception& error) {
    std::cerr << "kzgen: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
