// Held directories; the rules are in directory_hold.h and directory_listing.h.
#include "platform/directory_hold.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/confined_path.h"
#include "platform/directory_listing.h"
#include "platform/dos_path.h"

namespace platform {

namespace {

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

DirectoryHold::DirectoryHold(std::string_view dos_directory) {
  std::string key = directory_key(dos_directory);
  // Held already: its listing is not read again only to be given up.
  if (key.empty() || directory_listing::held_by_key(key) != nullptr) return;
  const HostPath host = resolve_dos_path(dos_directory);
  if (host.status != PathStatus::ok || host.is_null_device || host.path.empty()) return;
  directory_listing::Held held;
  held.fd = confined::open_directory(host);
  if (held.fd < 0) return;
  struct stat status;
  if (fstat(held.fd, &status) != 0 || !S_ISDIR(status.st_mode) || !read_names(held.fd, held)) {
    ::close(held.fd);
    return;
  }
  held.dos_prefix = directory_prefix(dos_directory, key);
  held.base = host.base;
  held.key = key;
  held.path = host.path;
  held.below = host.below;
  held.device = status.st_dev;
  held.inode = status.st_ino;
  if (directory_listing::hold(std::move(held))) key_ = std::move(key);
}

DirectoryHold::~DirectoryHold() {
  if (held()) directory_listing::release(key_);
}

}  // namespace platform
