// The parts of DOS paths that do not depend on a drive; the rules are in
// dos_path.h.
#include "platform/dos_path.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <vector>

#include "platform/sjis_bytes.h"

namespace platform {

bool drive_not_ready = false;

namespace {

bool is_separator(char c) {
  return c == '\\' || c == '/';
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
