// The home directory and the DOS form of host directories. Roots and
// directories are compared in their canonical form, so a symbolic link on
// either side still finds the drive. The program's own directory is found once
// per process; the home's DOS form is found again only when the environment
// (KZ_HOME, the drive map) has changed since.
#include "platform/home.h"

#include <limits.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "platform/ascii.h"
#include "platform/dos_path.h"
#include "platform/drive_map.h"
#include "platform/encoding.h"
#include "platform/file.h"
#include "platform/image_files.h"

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

// The running program's directory, as the home when KZ_HOME is not set, and
// its canonical form. The kernel's link names the program without links
// already; a program whose file is gone has no canonical path, and
// /proc/self/exe then stands for it, as realpath leaves it. Found once: the
// program does not move while it runs.
struct ProgramDirectory {
  std::string path;
  std::string canonical;
};

std::string directory_part(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

ProgramDirectory find_program_directory() {
  char link[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", link, sizeof link);
  if (length > 0 && static_cast<std::size_t>(length) < sizeof link && link[0] == '/') {
    const std::string program(link, static_cast<std::size_t>(length));
    if (!program.ends_with(" (deleted)")) {
      std::string directory = directory_part(program);
      return {directory, directory};
    }
  }
  std::string directory = directory_part(canonical_or_same("/proc/self/exe"));
  std::string canonical = canonical_or_same(directory);
  return {std::move(directory), std::move(canonical)};
}

const ProgramDirectory& program_directory() {
  static const ProgramDirectory directory = find_program_directory();
  return directory;
}

bool kz_home_set() {
  const char* variable = std::getenv("KZ_HOME");
  return variable != nullptr && *variable != '\0';
}

std::string dos_form_of_canonical(const std::string& directory);

}  // namespace

std::string home_host_directory() {
  if (!kz_home_set()) return program_directory().path;
  // A home inside an image has no host directory: its DOS path stands.
  if (std::string home = image::image_home(); !home.empty()) return home;
  const std::string value = std::getenv("KZ_HOME");
  // A DOS path ("A:\BBS") names the home on its drive; a drive that is not
  // there leaves it as written, which names no directory.
  if (value.size() >= 2 && value[1] == ':' && ascii_upper(value[0]) >= 'A' &&
      ascii_upper(value[0]) <= 'Z') {
    const HostPath host = resolve_dos_path(value);
    return host.status == PathStatus::ok ? without_trailing_slashes(host.path) : value;
  }
  return without_trailing_slashes(value);
}

std::string dos_form_of(const std::string& host_directory) {
  return dos_form_of_canonical(canonical_or_same(without_trailing_slashes(host_directory)));
}

namespace {

std::string dos_form_of_canonical(const std::string& directory) {
  char best_letter = 0;
  std::string best_root;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const MappedDrive drive = find_drive(letter);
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

}  // namespace

std::string home_dos_directory() {
  // The answer depends on KZ_HOME and the drive map: the last one stands
  // while the environment is the same.
  static std::uint64_t answered_version = 0;
  static std::string answer;
  const std::uint64_t version = environment_version();
  if (version != answered_version || answer.empty()) {
    const std::string on_image = image::image_home();
    answer = !on_image.empty() ? on_image
             : kz_home_set()   ? dos_form_of(home_host_directory())
                               : dos_form_of_canonical(program_directory().canonical);
    answered_version = version;
  }
  return answer;
}

std::optional<std::string> home_elsewhere_notice() {
  if (kz_home_set()) return std::nullopt;
  const std::string home = home_host_directory();
  if (modification_time(home_dos_directory() + "\\KZ.BIN")) return std::nullopt;
  if (!modification_time("KZ.BIN")) return std::nullopt;
  const std::string here = canonical_or_same(".");
  if (here == program_directory().canonical) return std::nullopt;
  // Host paths are in the locale's encoding, the message is Shift-JIS.
  const std::string shown_home = utf8_to_sjis(home);
  const std::string shown_here = utf8_to_sjis(here);
  return "KZ.BIN が " + shown_home + " に無く " + shown_here +
         " にあります。KZ_HOME=" + shown_here + " を設定してください。\n";
}

}  // namespace platform
