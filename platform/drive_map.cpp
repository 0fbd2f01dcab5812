// Drive letters from the environment. Drive A: is the host root unless
// KZ_DRIVE_A is set; the highest letter with a variable is the last drive, and
// an unmapped letter before it is a drive without medium.
#include "platform/drive_map.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ascii.h"
#include "platform/pc98_disk.h"

namespace platform {

namespace {

constexpr int drive_count = 26;

// The KZ_DRIVE_x values, by drive index, from one pass over the environment
// (a lookup per letter would scan it 26 times for every path resolved).
struct Variables {
  std::array<const char*, drive_count> values{};
  int last = 0;  // the highest index with a variable, at least 0 (A:)
};

Variables scan_variables() {
  Variables variables;
  constexpr std::string_view prefix = "KZ_DRIVE_";
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const char* text = *entry;
    if (std::strncmp(text, prefix.data(), prefix.size()) != 0) continue;
    const char letter = text[prefix.size()];
    if (letter < 'A' || letter > 'Z' || text[prefix.size() + 1] != '=') continue;
    const int index = letter - 'A';
    // The first of a repeated name, as getenv gives it.
    if (variables.values[index] != nullptr) continue;
    variables.values[index] = text + prefix.size() + 2;
    variables.last = std::max(variables.last, index);
  }
  return variables;
}

// The variables as last found, and the environment they were found in: every
// change through setenv, putenv or unsetenv moves or resizes the array, or puts
// a new string in the place of the one it changes, so an array with the same
// entries at the same places has the same values.
struct SeenEnvironment {
  std::vector<char*> entries;
  Variables variables;
  bool valid = false;
  std::uint64_t version = 0;  // counts the changes seen
};
SeenEnvironment seen;

bool environment_unchanged() {
  if (!seen.valid) return false;
  std::size_t i = 0;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry, ++i)
    if (i >= seen.entries.size() || seen.entries[i] != *entry) return false;
  return i == seen.entries.size();
}

const Variables& read_variables() {
  if (!environment_unchanged()) {
    seen.entries.clear();
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
      seen.entries.push_back(*entry);
    seen.variables = scan_variables();
    seen.valid = true;
    ++seen.version;
  }
  return seen.variables;
}

std::string without_trailing_slashes(std::string directory) {
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  return directory;
}

bool is_directory(const std::string& path) {
  struct stat status;
  return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Whether a drive variable names an image: a regular file, with or without
// "#N". Asked once per value, since every path resolved asks.
bool names_image(const std::string& value) {
  static std::unordered_map<std::string, bool> answers;
  if (const auto known = answers.find(value); known != answers.end()) return known->second;
  const std::optional<pc98::ImageName> name = pc98::parse_image_name(value);
  struct stat status;
  const bool image = name && stat(name->path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
  if (answers.size() > 64) answers.clear();
  return answers[value] = image;
}

}  // namespace

MappedDrive find_drive(char letter) {
  MappedDrive drive = map_drive(letter);
  if (drive.status == PathStatus::ok && drive.kind == DriveKind::folder &&
      !is_directory(drive.root))
    drive.status = PathStatus::drive_not_ready;
  return drive;
}

MappedDrive map_drive(char letter) {
  letter = ascii_upper(letter);
  if (letter < 'A' || letter > 'Z') return {};
  const int index = letter - 'A';
  const Variables& variables = read_variables();
  if (index > variables.last) return {};
  const char* value = variables.values[index];
  if (value == nullptr && index != 0) return {PathStatus::drive_not_ready, ""};
  if (value == nullptr) return {PathStatus::ok, "/"};
  std::string root = without_trailing_slashes(value);
  const DriveKind kind = names_image(root) ? DriveKind::image : DriveKind::folder;
  return {PathStatus::ok, std::move(root), kind};
}

bool drive_variable_set(char letter) {
  letter = ascii_upper(letter);
  return letter >= 'A' && letter <= 'Z' && read_variables().values[letter - 'A'] != nullptr;
}

std::uint64_t environment_version() {
  read_variables();
  return seen.version;
}

std::string drive_root(char letter) {
  return find_drive(letter).root;
}

}  // namespace platform
