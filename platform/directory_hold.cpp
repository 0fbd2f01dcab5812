// Held directories; the rules are in directory_hold.h and directory_listing.h.
#include "platform/directory_hold.h"

#include "platform/directory_listing.h"
#include "platform/folder_drive.h"

namespace platform {

DirectoryHold::DirectoryHold(std::string_view dos_directory) {
  const OnDrive on(dos_directory);
  // An image's volume keeps its own directories in memory.
  if (on.drive().kind() == DriveKind::folder)
    key_ = static_cast<const FolderDrive&>(on.drive()).hold(on.path());
}

DirectoryHold::~DirectoryHold() {
  if (held()) directory_listing::release(key_);
}

}  // namespace platform
