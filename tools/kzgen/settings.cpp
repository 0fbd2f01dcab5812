#include "tools/kzgen/settings.h"

#include <charconv>

namespace kzgen {

const char* const kUsage =
    "usage: kzgen OUTDIR [--seed N] [--boards N] [--messages N] [--text-bytes N]\n"
    "             [--users N] [--files N]\n"
    "       kzgen --image FILE [--format nhd|hdi|raw] [options as above]\n"
    "       kzgen --help | --version\n"
    "Writes a BBS home directory: drive A's root as OUTDIR/A, the home directory\n"
    "A:\\BBS as OUTDIR/A/BBS. The same arguments always give the same bytes.\n"
    "With --image the home is written into a new PC-9801 hard-disk image FILE\n"
    "instead: one FAT16 partition of 1024-byte sectors, as NEC's MS-DOS makes it,\n"
    "for example\n"
    "  kzgen --image demo.nhd\n"
    "  KZ_DRIVE_A=demo.nhd KZ_HOME='A:\\BBS' KZM list\n"
    "  --image FILE     the new image (it must not exist yet)\n"
    "  --format F       nhd (default), hdi or raw\n"
    "  --seed N        0-4294967295 (default 1)\n"
    "  --boards N      message boards and file boards of each kind, 0-200 (default 6)\n"
    "  --messages N    messages on the largest message board, 0-9999 (default 40)\n"
    "  --text-bytes N  bytes of message text in all, 0-2147483647 (default 120000)\n"
    "  --users N       user records including the system operator's, 1-100000 (default 20)\n"
    "  --files N       file entries on the largest file board, 0-9999 (default 12)\n";

namespace {

// A whole decimal number within low .. high, nothing else.
std::optional<std::int64_t> number_in(std::string_view text, std::int64_t low, std::int64_t high) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars takes no leading blank or plus sign and stops at the first non-digit, so "12x"
  // fails because stop is not end. A number too big for 64 bits fails through error.
  if (text.empty() || error != std::errc() || stop != end || value < low || value > high)
    return std::nullopt;
  return value;
}

struct NumberOption {
  std::string_view name;
  std::int64_t low, high;
  void (*store)(Settings&, std::int64_t);
};

// Each range lies within the type of its field, so the casts in the setters lose nothing once
// number_in has passed the value.
const NumberOption kOptions[] = {
    {"--seed", 0, 0xFFFFFFFF,
     [](Settings& s, std::int64_t v) { s.seed = static_cast<std::uint32_t>(v); }},
    {"--boards", 0, kMaxBoards,
     [](Settings& s, std::int64_t v) { s.boards = static_cast<int>(v); }},
    {"--messages", 0, kMaxMessages,
     [](Settings& s, std::int64_t v) { s.messages = static_cast<int>(v); }},
    {"--text-bytes", 0, kMaxTextBytes, [](Settings& s, std::int64_t v) { s.text_bytes = v; }},
    {"--users", 1, kMaxUsers, [](Settings& s, std::int64_t v) { s.users = static_cast<int>(v); }},
    {"--files", 0, kMaxFiles, [](Settings& s, std::int64_t v) { s.files = static_cast<int>(v); }},
};

CommandLine failure(std::string error) {
  CommandLine result;
  result.error = std::move(error);
  return result;
}

}  // namespace

CommandLine parse_command_line(std::span<const std::string_view> arguments) {
  Settings settings;
  bool have_directory = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      CommandLine result;
      result.help = true;
      return result;
    }
    if (argument.starts_with("-")) {
      std::string_view value;
      std::string_view name = argument;
      if (std::size_t equals = argument.find('='); equals != std::string_view::npos) {
        name = argument.substr(0, equals);
        value = argument.substr(equals + 1);
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      } else {
        return failure(std::string(argument) + " needs a value");
      }
      if (name == "--image") {
        settings.image = value;
        continue;
      }
      if (name == "--format") {
        if (value != "nhd" && value != "hdi" && value != "raw")
          return failure("--format takes nhd, hdi or raw, not '" + std::string(value) + "'");
        settings.image_format = value;
        continue;
      }
      const NumberOption* option = nullptr;
      for (const NumberOption& candidate : kOptions)
        if (candidate.name == name) option = &candidate;
      if (!option) return failure("unknown option " + std::string(name));
      auto number = number_in(value, option->low, option->high);
      if (!number)
        return failure(std::string(name) + " takes a number from " + std::to_string(option->low) +
                       " to " + std::to_string(option->high) + ", not '" + std::string(value) +
                       "'");
      option->store(settings, *number);
      continue;
    }
    if (have_directory)
      return failure("only one output directory, not also " + std::string(argument));
    settings.output_directory = argument;
    have_directory = true;
  }
  if (have_directory && !settings.image.empty())
    return failure("an output directory or --image, not both");
  if (!have_directory && settings.image.empty()) return failure("the output directory is missing");
  CommandLine result;
  result.settings = std::move(settings);
  return result;
}

}  // namespace kzgen
