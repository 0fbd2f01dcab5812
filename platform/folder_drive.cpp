// Resolution of DOS paths on folder drives; the rules are in folder_drive.h.
// The components are cleaned up first ("." and ".." applied without looking
// at the disk), then looked up one by one below the base directory. A name in
// another case comes from the remembered directory listings.
#include "platform/folder_drive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <unordered_map>
#include <vector>

#include "platform/ascii.h"
#include "platform/confined_path.h"
#include "platform/directory_listing.h"
#include "platform/sjis_bytes.h"

namespace platform {

namespace {

bool is_separator(char c) {
  return c == '\\' || c == '/';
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

bool is_directory(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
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

// The last component in a held directory, from its listing alone.
void look_up_held(const directory_listing::Held& held, const std::string& base,
                  std::string_view name, HostPath& result) {
  const std::string* found = held.find(name);
  const std::string on_disk = found != nullptr ? *found : std::string(name);
  if (found != nullptr) result.listed_type = held.types.find(on_disk)->second;
  result.base = base;
  result.path = join(held.path, on_disk);
  result.below = join(held.below, on_disk);
  result.directory_fd = held.fd;
  result.known_absent = found == nullptr;
}

// A file right in a held directory, named after the directory's DOS path as
// the hold gave it: the same answer as the held branch of a resolution,
// without taking the path apart.
bool resolve_in_held(std::string_view dos_path, const std::string& root, HostPath& result) {
  const directory_listing::Held* held = directory_listing::held_by_prefix(dos_path);
  if (held == nullptr || held->base != root) return false;
  const std::string_view name = dos_path.substr(held->dos_prefix.size());
  if (name.empty() || name == "." || name == ".." ||
      find_single_byte(name, "\\/") != std::string_view::npos ||
      equals_ignoring_ascii_case(name, "NUL"))
    return false;
  look_up_held(*held, root, name, result);
  return true;
}

// The names in the directory open at `fd`, with their types; false when the
// directory could not be read to its end, as a partial listing would take
// names that are there for missing. Read through the held descriptor itself,
// just opened: only the calls relative to it use it afterwards, which its
// position does not concern.
bool read_names(int fd, directory_listing::Held& held) {
  return directory_listing::read_entries(
      fd, [&](std::string_view name, unsigned char type) { held.insert(std::string(name), type); });
}

}  // namespace

Location FolderDrive::resolve(const DrivePath& path) const {
  Location location;
  location.host = resolve_host(path);
  return location;
}

bool FolderDrive::missing() const {
  if (!letter_root_ || is_directory(root_)) return false;
  drive_not_ready = true;
  return true;
}

HostPath FolderDrive::resolve_host(const DrivePath& path) const {
  HostPath result;
  if (status_ != PathStatus::ok) {
    if (status_ == PathStatus::drive_not_ready) drive_not_ready = true;
    result.status = status_;
    return result;
  }
  if (letter_root_ && resolve_in_held(path.dos, root_, result)) return result;
  const std::vector<std::string> components = dos_components(path.rest);
  if (!components.empty() && equals_ignoring_ascii_case(components.back(), "NUL")) {
    if (missing()) {
      result.status = PathStatus::drive_not_ready;
      return result;
    }
    result.path = "/dev/null";
    result.is_null_device = true;
    return result;
  }
  // Below a drive root or the host root (not the current directory, which may
  // change), the directory of the last component may be remembered.
  const bool rememberable = !root_.empty() && components.size() >= 2;
  const std::string key = rememberable ? key_of(root_, components) : std::string();
  if (rememberable) {
    if (const directory_listing::Held* held = directory_listing::held_by_key(key)) {
      look_up_held(*held, root_, components.back(), result);
      return result;
    }
    const auto remembered = resolved.find(key);
    if (remembered != resolved.end()) {
      if (look_up_in(remembered->second, components.back(), result)) {
        result.base = root_;
        return result;
      }
      resolved.erase(remembered);
    }
  }
  if (missing()) {
    result.status = PathStatus::drive_not_ready;
    return result;
  }
  result.base = root_;
  std::size_t directories = 0;
  result.path = look_up(root_, components, result.below, directories, result);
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

std::string FolderDrive::directory_key(std::string_view rest) const {
  if (root_.empty()) return "";
  std::vector<std::string> components = dos_components(rest);
  if (components.empty()) return "";
  // The key of a file in the directory leaves out the file's own name.
  components.emplace_back();
  return key_of(root_, components);
}

std::string FolderDrive::directory_prefix(const DrivePath& path, const std::string& key) const {
  if (!letter_root_ || key.empty() || path.rest.empty()) return "";
  std::string prefix(path.dos);
  if (!is_separator(prefix.back())) prefix += '\\';
  // The separator must end the directory's last name, not be the second
  // byte of a double-byte character.
  const std::string probe = prefix.substr(2) + "A";
  const std::vector<std::string> components = dos_components(probe);
  if (components.empty() || components.back() != "A" || key_of(root_, components) != key) return "";
  return prefix;
}

std::string FolderDrive::hold(const DrivePath& path) const {
  if (status_ != PathStatus::ok) {
    resolve_host(path);  // sets drive_not_ready, as any path on it does
    return "";
  }
  std::string key = directory_key(path.rest);
  // Held already: its listing is not read again only to be given up.
  if (key.empty() || directory_listing::held_by_key(key) != nullptr) return "";
  const HostPath host = resolve_host(path);
  if (host.status != PathStatus::ok || host.is_null_device || host.path.empty()) return "";
  directory_listing::Held held;
  held.fd = confined::open_directory(host);
  if (held.fd < 0) return "";
  struct stat status;
  if (fstat(held.fd, &status) != 0 || !S_ISDIR(status.st_mode) || !read_names(held.fd, held)) {
    ::close(held.fd);
    return "";
  }
  held.dos_prefix = directory_prefix(path, key);
  held.base = host.base;
  held.key = key;
  held.path = host.path;
  held.below = host.below;
  held.device = status.st_dev;
  held.inode = status.st_ino;
  return directory_listing::hold(std::move(held)) ? key : "";
}

const FolderDrive& host_root_drive() {
  static const FolderDrive drive("/", false);
  return drive;
}

const FolderDrive& current_directory_drive() {
  static const FolderDrive drive("", false);
  return drive;
}

std::optional<std::string> find_in_other_case(const std::string& directory, std::string_view name) {
  return directory_listing::find_ignoring_case(directory, name);
}

}  // namespace platform
