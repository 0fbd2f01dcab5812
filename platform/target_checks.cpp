#include "platform/target_checks.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/file.h"

namespace platform::target {

std::optional<confined::Parent> parent_of(std::string_view dos_path, HostPath* host) {
  return parent_of(resolve_dos_path(dos_path), dos_path, host);
}

std::optional<confined::Parent> parent_of(HostPath resolved, std::string_view dos_path,
                                          HostPath* host) {
  if (resolved.status != PathStatus::ok || resolved.is_null_device) {
    detail::report(FileProblem::missing, dos_path);
    return std::nullopt;
  }
  std::optional<confined::Parent> parent = confined::Parent::open(resolved);
  if (!parent) detail::report(detail::problem_of(errno), dos_path, errno);
  if (host != nullptr) *host = std::move(resolved);
  return parent;
}

bool regular_or_missing(const confined::Parent& parent, std::string_view dos_path,
                        bool may_be_missing, struct stat& status, bool& exists,
                        const HostPath* host) {
  if (host != nullptr && host->directory_fd < 0 && (host->entry_known || host->known_absent)) {
    exists = host->entry_known;
    if (exists) status = host->entry;
    errno = ENOENT;
  } else {
    exists = fstatat(parent.fd(), parent.name().c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
  }
  if (!exists) {
    if (errno == ENOENT && may_be_missing) return true;
    detail::report(detail::problem_of(errno), dos_path, errno);
    return false;
  }
  if (S_ISLNK(status.st_mode)) {
    detail::report(FileProblem::link, dos_path);
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    detail::report(FileProblem::not_regular, dos_path);
    return false;
  }
  return true;
}

}  // namespace platform::target
