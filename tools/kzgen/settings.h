// The command line of kzgen:
//
//   kzgen OUTDIR [--seed N] [--boards N] [--messages N] [--text-bytes N]
//                [--users N] [--files N]
//
// OUTDIR receives drive A's root as OUTDIR/A with the home directory A:\BBS
// in OUTDIR/A/BBS and the board data in OUTDIR/A/MESS and OUTDIR/A/FILE.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kzgen {

// The sizes of a home. `boards` is the number of message boards and also of
// file boards (trees not counted); `messages` and `files` are the counts of
// the largest board of each kind, the other boards get fewer; `text_bytes` is
// the size of all message texts together.
struct Settings {
  std::string output_directory;
  // With --image: the home goes into a fresh disk image of this name (in
  // the container `image_format`: "nhd", "hdi" or "raw") instead.
  std::string image;
  std::string image_format = "nhd";
  std::uint32_t seed = 1;
  int boards = 6;
  int messages = 40;
  std::int64_t text_bytes = 120000;
  int users = 20;
  int files = 12;
};

inline constexpr int kMaxBoards = 200;  // with their trees they fit the 255 places
inline constexpr int kMaxMessages = 9999;
inline constexpr std::int64_t kMaxTextBytes = 0x7FFFFFFF;  // text offsets are 32-bit
inline constexpr int kMaxUsers = 100000;
inline constexpr int kMaxFiles = 9999;  // entry numbers have four digits

struct CommandLine {
  std::optional<Settings> settings;  // nothing on an error or for --help
  bool help = false;
  std::string error;  // what was wrong, for the usage message
};

// The arguments after the program name.
CommandLine parse_command_line(std::span<const std::string_view> arguments);

extern const char* const kUsage;

}  // namespace kzgen
