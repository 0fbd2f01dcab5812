// Translation of DOS paths into host paths; the rules are in dos_path.h. The
// components are cleaned up first ("." and ".." applied without looking at the
// disk), then looked up one by one below the base directory: the drive root,
// "/" for a host absolute path, or the current directory (kept relative). A
// name in another case comes from the remembered directory listings.
#include "platform/dos_path.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>
#include <vector>

#include "platform/ascii.h"
#include "platform/directory_listing.h"
#include "platform/drive_map.h"
#include "platform/sjis_bytes.h"

namespace platform {

bool drive_not_ready = false;

namespace {

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

bool is_ascii_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The components of `path` with "." and empty ones dropped; ".." takes back the
// component before it and is ignored when there is none, so that the result
// never leaves the base directory.
std::vector<std::string> components_of(std::string_view path) {
  std::vector<std::string> components;
  std::string component;
  auto finish_component = [&] {
    if (component == "..") {
      if (!components.empty()) components.pop_back();
    } else if (!component.empty() && component != ".") {
      components.push_back(component);
    }
    component.clear();
  };
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (character_length(path, i) == 2) {
      component += path[i];
      component += path[++i];
    } else if (is_separator(path[i])) {
      finish_component();
    } else {
      component += path[i];
    }
  }
  finish_component();
  return components;
}

// An empty directory is the current one.
std::string join(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

bool exists(const std::string& path, struct stat& status) {
  return lstat(path.c_str(), &status) == 0;
}

// Follows the components from `base`, each by its exact name or else its name
// in another case; from the first one that exists in neither form on, the
// components are taken as written (a file or directory about to be created).
// The path below `base` comes out in `below`. `directories` counts the
// leading components that were found on the disk.
std::string look_up(std::string path, const std::vector<std::string>& components,
                    std::string& below, std::size_t& directories, HostPath& result) {
  bool on_disk = true;
  bool plain = true;  // every directory on the way was seen to be no link
  directories = 0;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string& component = components[i];
    std::string next = join(path, component);
    std::string name = component;
    const bool last = i + 1 == components.size();
    bool found = false;
    bool missing = false;  // not there by that name, the directory being searchable
    if (on_disk) {
      struct stat status;
      found = exists(next, last ? result.entry : status);
      missing = !found && errno == ENOENT;
      if (last) result.entry_known = found;
      if (found && !last && S_ISLNK(status.st_mode)) plain = false;
    }
    if (on_disk && !found) {
      std::optional<std::string> other_case =
          directory_listing::find_ignoring_case(path, component);
      if (other_case) {
        next = join(path, *other_case);
        name = std::move(*other_case);
        // Not looked at: it may be a link.
        if (!last) plain = false;
      } else {
        on_disk = false;
        if (last) result.known_absent = missing && plain;
      }
    }
    if (on_disk) ++directories;
    path = std::move(next);
    below = join(below, name);
  }
  return path.empty() ? "." : path;
}

// The directories that paths were last resolved to, by their base and the
// components as written: a program names the files of one board directory
// again and again, and each of its components would be looked up anew. A
// remembered directory is used while it is a directory at that host path;
// a file in it is looked up as always. One where a name in another case has
// since been given the exact spelling keeps the other name until it goes.
struct ResolvedDirectory {
  std::string path;
  std::string below;
};
std::unordered_map<std::string, ResolvedDirectory> resolved;
constexpr std::size_t kMostResolved = 64;

std::string key_of(const std::string& base, const std::vector<std::string>& components) {
  std::string key = base;
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    key += '\0';
    key += components[i];
  }
  return key;
}

bool is_directory(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The last component looked up in a remembered directory; false when the
// directory is no longer there.
bool look_up_in(const ResolvedDirectory& directory, const std::string& name, HostPath& result) {
  std::string path = join(directory.path, name);
  std::string found = name;
  result.entry_known = exists(path, result.entry);
  if (!result.entry_known) {
    bool present = false;
    std::optional<std::string> other_case =
        directory_listing::find_ignoring_case(directory.path, name, present);
    if (!present) return false;
    if (other_case) {
      found = std::move(*other_case);
      path = join(directory.path, found);
    }
  }
  result.path = std::move(path);
  result.below = join(directory.below, found);
  return true;
}

// The base of a path's resolution (written into `base`) and the rest of the
// path after the drive; false for a drive that is not there (reported in
// `result`).
bool split_base(std::string_view& dos_path, std::string& base, bool& drive_base, HostPath& result) {
  drive_base = false;
  if (dos_path.size() >= 2 && dos_path[1] == ':' && is_ascii_letter(dos_path[0])) {
    // The drive's directory is looked at later, unless a remembered
    // directory on it vouches for it.
    Drive drive = map_drive(dos_path[0]);
    drive_base = true;
    if (drive.status != PathStatus::ok) {
      if (drive.status == PathStatus::drive_not_ready) drive_not_ready = true;
      result.status = drive.status;
      return false;
    }
    base = std::move(drive.root);
    dos_path.remove_prefix(2);
  } else if (!dos_path.empty() && is_separator(dos_path[0])) {
    base = "/";
  }
  return true;
}

}  // namespace

std::vector<std::string> dos_components(std::string_view path) {
  return components_of(path);
}

std::string HostPath::name() const {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool entry_status(const HostPath& host, struct stat& status) {
  if (host.status != PathStatus::ok || host.known_absent) return false;
  if (host.entry_known) {
    status = host.entry;
    return true;
  }
  if (host.directory_fd >= 0)
    return fstatat(host.directory_fd, host.name().c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
  return lstat(host.path.c_str(), &status) == 0;
}

std::string directory_key(std::string_view dos_directory) {
  HostPath ignored;
  std::string base;
  bool drive_base = false;
  if (!split_base(dos_directory, base, drive_base, ignored) || base.empty()) return "";
  std::vector<std::string> components = components_of(dos_directory);
  if (components.empty()) return "";
  // The key of a file in the directory leaves out the file's own name.
  components.emplace_back();
  return key_of(base, components);
}

std::string directory_prefix(std::string_view dos_directory, const std::string& key) {
  if (key.empty() || dos_directory.size() < 3 || dos_directory[1] != ':' ||
      !is_ascii_letter(dos_directory[0]))
    return "";
  std::string prefix(dos_directory);
  if (!is_separator(prefix.back())) prefix += '\\';
  // The separator must end the directory's last name, not be the second
  // byte of a double-byte character.
  const std::string file = prefix + "A";
  std::string_view probe = file;
  HostPath ignored;
  std::string base;
  bool drive_base = false;
  if (!split_base(probe, base, drive_base, ignored)) return "";
  const std::vector<std::string> components = components_of(probe);
  if (components.empty() || components.back() != "A" || key_of(base, components) != key) return "";
  return prefix;
}

namespace {

// A file right in a held directory, named after the directory's DOS path as
// the hold gave it: the same answer as the held branch of resolve_dos_path,
// without taking the path apart.
bool resolve_in_held(std::string_view dos_path, HostPath& result) {
  const directory_listing::Held* held = directory_listing::held_by_prefix(dos_path);
  if (held == nullptr) return false;
  const std::string_view name = dos_path.substr(held->dos_prefix.size());
  if (name.empty() || name == "." || name == ".." ||
      find_single_byte(name, "\\/") != std::string_view::npos ||
      equals_ignoring_ascii_case(name, "NUL"))
    return false;
  const Drive drive = map_drive(dos_path[0]);
  if (drive.status != PathStatus::ok || drive.root != held->base) return false;
  const std::string* found = held->find(name);
  const std::string_view on_disk = found != nullptr ? std::string_view(*found) : name;
  result.base = held->base;
  result.path = held->path;
  if (result.path.back() != '/') result.path += '/';
  result.path += on_disk;
  result.below = held->below;
  if (!result.below.empty()) result.below += '/';
  result.below += on_disk;
  result.directory_fd = held->fd;
  result.known_absent = found == nullptr;
  return true;
}

}  // namespace

HostPath resolve_dos_path(std::string_view dos_path) {
  HostPath result;
  if (resolve_in_held(dos_path, result)) return result;
  std::string base;  // empty: the current directory
  bool drive_base = false;
  if (!split_base(dos_path, base, drive_base, result)) return result;

  const std::vector<std::string> components = components_of(dos_path);
  auto drive_missing = [&] {
    if (!drive_base || is_directory(base)) return false;
    drive_not_ready = true;
    result.status = PathStatus::drive_not_ready;
    return true;
  };
  if (!components.empty() && equals_ignoring_ascii_case(components.back(), "NUL")) {
    if (drive_missing()) return result;
    result.path = "/dev/null";
    result.is_null_device = true;
    return result;
  }
  // Below a drive root or the host root (not the current directory, which may
  // change), the directory of the last component may be remembered.
  const bool rememberable = !base.empty() && components.size() >= 2;
  const std::string key = rememberable ? key_of(base, components) : std::string();
  if (rememberable) {
    // A held directory answers from its listing alone.
    if (const directory_listing::Held* held = directory_listing::held_by_key(key)) {
      const std::string* found = held->find(components.back());
      const std::string& name = found != nullptr ? *found : components.back();
      result.base = base;
      result.path = join(held->path, name);
      result.below = join(held->below, name);
      result.directory_fd = held->fd;
      result.known_absent = found == nullptr;
      return result;
    }
    const auto remembered = resolved.find(key);
    if (remembered != resolved.end()) {
      if (look_up_in(remembered->second, components.back(), result)) {
        result.base = base;
        return result;
      }
      resolved.erase(remembered);
    }
  }
  if (drive_missing()) return result;
  result.base = base;
  std::size_t directories = 0;
  result.path = look_up(base, components, result.below, directories, result);
  if (rememberable && directories + 1 >= components.size()) {
    if (resolved.size() >= kMostResolved) resolved.clear();
    const std::size_t slash = result.path.rfind('/');
    const std::size_t below_slash = result.below.rfind('/');
    resolved[key] = {
        result.path.substr(0, slash == 0 ? 1 : slash),
        below_slash == std::string::npos ? std::string() : result.below.substr(0, below_slash)};
  }
  return result;
}

bool is_plain_dos_name(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3 ||
      (dot != std::string_view::npos && extension.empty()))
    return false;
  for (std::string_view part : {base, extension})
    for (unsigned char c : part)
      if (c <= ' ' || c == 0x7F ||
          std::string_view("\\/:*?\"<>|.").find(static_cast<char>(c)) != std::string_view::npos)
        return false;
  return true;
}

}  // namespace platform
