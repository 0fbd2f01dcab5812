// Drive letters from the environment. Drive A: is the host root unless
// KZ_DRIVE_A is set; the highest letter with a variable is the last drive, and
// an unmapped letter before it is a drive without medium.
#include "platform/drive_map.h"

#include <sys/stat.h>

#include <cstdlib>

namespace platform {

namespace {

constexpr int drive_count = 26;

const char* variable_of(int index) {
  std::string name = "KZ_DRIVE_";
  name += static_cast<char>('A' + index);
  return std::getenv(name.c_str());
}

int last_drive_index() {
  for (int index = drive_count - 1; index > 0; --index) {
    if (variable_of(index) != nullptr) return index;
  }
  return 0;
}

std::string without_trailing_slashes(std::string directory) {
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  return directory;
}

bool is_directory(const std::string& path) {
  struct stat status;
  return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

Drive find_drive(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return {};
  const int index = letter - 'A';
  if (index > last_drive_index()) return {};

  const char* value = variable_of(index);
  if (value == nullptr && index != 0) return {PathStatus::drive_not_ready, ""};
  Drive drive{PathStatus::ok, value == nullptr ? "/" : without_trailing_slashes(value)};
  if (!is_directory(drive.root)) drive.status = PathStatus::drive_not_ready;
  return drive;
}

std::string drive_root(char letter) {
  return find_drive(letter).root;
}

}  // namespace platform
