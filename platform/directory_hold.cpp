// Held directories; the rules are in directory_hold.h and directory_listing.h.
#include "platform/directory_hold.h"

#include "platform/directory_listing.h"
#include "platform/folder_drive.h"

namespace platform {

DirectoryHold::DirectoryHold(std::string_view dos_directory) {
  std::string_view rest;
  std::string joined;
  PathStatus status = PathStatus::ok;
  const Drive* drive = drive_of(dos_directory, rest, joined, status);
  // An image's volume keeps its own directories in memory.
  if (drive == nullptr || drive->kind() != DriveKind::folder) return;
  key_ = static_cast<const FolderDrive*>(drive)->hold(dos_directory, rest);
}

DirectoryHold::~DirectoryHold() {
  if (held()) directory_listing::release(key_);
}

}  // namespace platform
