// The drives: every DOS path is resolved by the drive it lies on, in one
// place for each kind, and the file services work on what that resolution
// gives them.
//
// Two kinds:
// - a folder drive (platform/folder_drive.h): a host directory that is a
//   drive letter's root, the host's root for a path that starts with a
//   separator, or the current directory for a path without a drive; it owns
//   the lookup of each component, the remembered and held directories and
//   the lookup of a name in another case;
// - an image drive (platform/image_files.h): a DOS partition of a disk image,
//   whose volume looks names up itself.
// The drive map (drive_map.h) says which letter is which kind. A path without
// a drive is on the home's image drive when the home is a DOS path on one.
//
// The drive objects are made when a letter is first asked for and made again
// after any change of the environment. Internal to platform/.
//
//   const platform::Location at = platform::locate("A:\\MESS\\MESS001\\MHEADER.DAT");
//   if (at.image) return image::entry_kind(*at.image);
//   if (at.host.status != platform::PathStatus::ok) return EntryKind::none;
//   ... at.host ...
#pragma once

#include <optional>
#include <string_view>

#include "platform/dos_path.h"
#include "platform/drive_map.h"
#include "platform/image_files.h"

namespace platform {

// Where a DOS path lands: a place in an image's partition, or else a host
// path (whose status tells a drive that is not there).
struct Location {
  std::optional<image::Place> image;
  HostPath host;
};

class Drive {
 public:
  virtual ~Drive() = default;
  virtual DriveKind kind() const = 0;
  // Resolves `dos_path`, of which `rest` is the part after the drive letter
  // (the whole path when it has none).
  virtual Location resolve(std::string_view dos_path, std::string_view rest) const = 0;
};

// Where `dos_path` lands, as its drive resolves it. A drive without medium
// also sets drive_not_ready.
Location locate(std::string_view dos_path);

// The drive that `dos_path` lies on, with the part of the path that it
// resolves in `rest` (a path without a drive on an image home is joined to
// the home in `joined`, which `rest` then points into); null for a letter
// that is no drive or has no medium, `status` saying which.
const Drive* drive_of(std::string_view dos_path, std::string_view& rest, std::string& joined,
                      PathStatus& status);

// Whether `dos_path` lies on an image drive, told without resolving it or
// touching drive_not_ready.
bool on_image_drive(std::string_view dos_path);

}  // namespace platform
