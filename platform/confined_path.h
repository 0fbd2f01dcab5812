// Opening host paths without leaving their base directory: every file and
// directory operation of the file layer goes through here, so that no link
// planted in a drive leads a write outside that drive's root, and no write
// goes through a link at the file itself.
//
// Rules:
// - The path below the base (HostPath::below) is resolved from the base
//   (openat2 with RESOLVE_BENEATH): a link on the way may lead anywhere below
//   the base, but one that leads above it, or an absolute one, is refused
//   (EXDEV). Where the kernel has no openat2, no link on the way is followed.
// - The last component is never followed: a link there is refused (ELOOP).
// - A host absolute path ("/" as base) only refuses the link at its end.
// - A path in a held directory (HostPath::directory_fd) is worked on from that
//   directory's descriptor, which was opened beneath the base.
// - Internal to platform/.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/dos_path.h"

namespace platform::confined {

// open(2) of the path (flags without O_CLOEXEC and O_NOFOLLOW, which are
// added), or -1 with errno set.
int open_file(const HostPath& host, int flags, mode_t mode = 0);

// The directory that the path names, opened (O_RDONLY) beneath the base; the
// directory itself may be reached through a link beneath the base. -1 with
// errno set.
int open_directory(const HostPath& host);

// The directory that holds the path's last component, opened beneath the base,
// with that component's name; closed with the object.
class Parent {
 public:
  static std::optional<Parent> open(const HostPath& host);
  Parent(Parent&& other) noexcept;
  Parent& operator=(Parent&&) = delete;
  ~Parent();

  int fd() const { return fd_; }
  // The descriptor for the caller to keep (and close): this one's own, or a
  // duplicate of a held directory's; the object no longer has it.
  int release();
  const std::string& name() const { return name_; }
  // The host path of a name in this directory (for the directory listings).
  std::string host_path(const std::string& name) const;
  bool commit() const;  // fsync of the directory

 private:
  Parent(int fd, std::string directory, std::string name, bool owned = true)
      : fd_(fd), owned_(owned), directory_(std::move(directory)), name_(std::move(name)) {}
  int fd_;
  bool owned_;             // false: a held directory's descriptor, which the hold closes
  std::string directory_;  // host path of the directory ("" for the current one)
  std::string name_;
};

}  // namespace platform::confined
