// The home directory and the DOS form of host directories. Roots and
// directories are compared in their canonical form, so a symbolic link on
// either side still finds the drive.
#include "platform/home.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/drive_map.h"
#include "platform/encoding.h"
#include "platform/file.h"

namespace platform {

namespace {

std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// realpath when the path exists, else the path as given.
std::string canonical_or_same(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string canonical = resolved;
  std::free(resolved);
  return canonical;
}

// True when `root` is `path` or a leading run of whole components of it.
bool contains(const std::string& root, const std::string& path) {
  if (root == "/") return path.starts_with('/');
  return path.starts_with(root) && (path.size() == root.size() || path[root.size()] == '/');
}

}  // namespace

std::string home_host_directory() {
  const char* home = std::getenv("KZ_HOME");
  if (home != nullptr && *home != '\0') return without_trailing_slashes(home);
  const std::string program = canonical_or_same("/proc/self/exe");
  const std::size_t slash = program.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : program.substr(0, slash);
}

std::string dos_form_of(const std::string& host_directory) {
  const std::string directory = canonical_or_same(without_trailing_slashes(host_directory));
  char best_letter = 0;
  std::string best_root;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const Drive drive = find_drive(letter);
    if (drive.status != PathStatus::ok) continue;
    const std::string root = canonical_or_same(drive.root);
    if (contains(root, directory) && (best_letter == 0 || root.size() > best_root.size())) {
      best_letter = letter;
      best_root = root;
    }
  }
  if (best_letter == 0) return directory;

  std::string rest = directory.substr(best_root == "/" ? 0 : best_root.size());
  if (rest == "/") rest.clear();
  for (char& c : rest) {
    if (c == '/') c = '\\';
  }
  return std::string(1, best_letter) + ":" + rest;
}

std::string home_dos_directory() {
  return dos_form_of(home_host_directory());
}

std::optional<std::string> home_elsewhere_notice() {
  const char* variable = std::getenv("KZ_HOME");
  if (variable != nullptr && *variable != '\0') return std::nullopt;
  const std::string home = home_host_directory();
  if (modification_time(dos_form_of(home) + "\\KZ.BIN")) return std::nullopt;
  if (!modification_time("KZ.BIN")) return std::nullopt;
  const std::string here = canonical_or_same(".");
  if (here == canonical_or_same(home)) return std::nullopt;
  // Host paths are in the locale's encoding, the message is Shift-JIS.
  const std::string shown_home = utf8_to_sjis(home);
  const std::string shown_here = utf8_to_sjis(here);
  return "KZ.BIN が " + shown_home + " に無く " + shown_here +
         " にあります。KZ_HOME=" + shown_here + " を設定してください。\n";
}

}  // namespace platform
