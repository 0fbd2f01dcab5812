// Translation of DOS paths into host paths; the rules are in dos_path.h. The
// components are cleaned up first ("." and ".." applied without looking at the
// disk), then looked up one by one below the base directory: the drive root,
// "/" for a host absolute path, or the current directory (kept relative). A
// name in another case comes from the remembered directory listings.
#include "platform/dos_path.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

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

char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii_upper(x) == ascii_upper(y);
         });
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
    if (is_lead_byte(path[i]) && i + 1 < path.size() && is_trail_byte(path[i + 1])) {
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

bool exists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

// Follows the components from `base`, each by its exact name or else its name
// in another case; from the first one that exists in neither form on, the
// components are taken as written (a file or directory about to be created).
// The path below `base` comes out in `below`.
std::string look_up(std::string path, const std::vector<std::string>& components,
                    std::string& below) {
  bool on_disk = true;
  for (const std::string& component : components) {
    std::string next = join(path, component);
    std::string name = component;
    if (on_disk && !exists(next)) {
      std::optional<std::string> other_case =
          directory_listing::find_ignoring_case(path, component);
      if (other_case) {
        next = join(path, *other_case);
        name = std::move(*other_case);
      } else {
        on_disk = false;
      }
    }
    path = std::move(next);
    below = join(below, name);
  }
  return path.empty() ? "." : path;
}

}  // namespace

HostPath resolve_dos_path(std::string_view dos_path) {
  HostPath result;
  std::string base;  // empty: the current directory
  if (dos_path.size() >= 2 && dos_path[1] == ':' && is_ascii_letter(dos_path[0])) {
    Drive drive = find_drive(dos_path[0]);
    if (drive.status != PathStatus::ok) {
      if (drive.status == PathStatus::drive_not_ready) drive_not_ready = true;
      result.status = drive.status;
      return result;
    }
    base = std::move(drive.root);
    dos_path.remove_prefix(2);
  } else if (!dos_path.empty() && is_separator(dos_path[0])) {
    base = "/";
  }

  const std::vector<std::string> components = components_of(dos_path);
  if (!components.empty() && equal_ignoring_ascii_case(components.back(), "NUL")) {
    result.path = "/dev/null";
    result.is_null_device = true;
    return result;
  }
  result.base = base;
  result.path = look_up(std::move(base), components, result.below);
  return result;
}

}  // namespace platform
