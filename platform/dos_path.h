// DOS paths and what they resolve to on a host folder: a DOS path such as
// A:\MESS\MESS001\MHEADER.DAT is resolved by the drive it lies on
// (platform/drive.h); on a folder drive (platform/folder_drive.h, which has
// the rules of case, confinement and the NUL device) it becomes a HostPath.
//
// - KZ_DRIVE_A ... KZ_DRIVE_Z name the host directory that is each drive's root;
//   drive A: is the host root "/" unless KZ_DRIVE_A says otherwise. Letters after
//   the last mapped one do not exist; an unmapped letter before it, or a mapped one
//   whose directory is missing, is a drive without medium.
// - A path without a drive is relative to the current directory, or a host
//   absolute path when it starts with a separator; "X:NAME" is relative to the
//   root of X.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Set when a file operation met a drive without medium, cleared by the drive
// probe before it tries a drive (the DOS critical-error handler's flag).
extern bool drive_not_ready;

enum class PathStatus { ok, no_such_drive, drive_not_ready };

struct HostPath {
  PathStatus status = PathStatus::ok;
  std::string path;             // host path; empty unless status is ok
  bool is_null_device = false;  // the path names "X:\NUL"
  // The directory that the path may not leave (the drive root, "/" for a host
  // absolute path, "" for the current directory) and the path below it ("" for
  // the base itself). Opening resolves `below` from `base` so that no link
  // leads outside.
  std::string base;
  std::string below;
  // The status (lstat) of what the path names, when the lookup took it and
  // found the entry there; otherwise false and a caller that needs it asks.
  bool entry_known = false;
  struct stat entry {};
  // In a held directory (directory_hold.h): the directory's open descriptor,
  // to work on the last component relative to it.
  int directory_fd = -1;
  // In a held directory: the type that its listing has for the name (DT_REG
  // ...), or 0 (DT_UNKNOWN) when it has none or the name was added since.
  unsigned char listed_type = 0;
  // The lookup found no such name (nor one in another case): in a held
  // directory from its listing, elsewhere from the directory itself, reached
  // from the base through no link (so that opening it beneath the base could
  // only fail the same way).
  bool known_absent = false;

  // The last component of `path`.
  std::string name() const;
};

// Translates a DOS path as a folder drive does (on an image drive, to a
// path below the image file that names nothing). A drive without medium also
// sets drive_not_ready.
HostPath resolve_dos_path(std::string_view dos_path);

// The components of a DOS path after its drive: separators split, "." and
// empty ones dropped, ".." taking back the one before it (never above the
// start). Internal to platform/.
std::vector<std::string> dos_components(std::string_view path);

// Whether `name` is one plain DOS name "NAME.EXT": 1-8 bytes, and optionally
// a dot and 1-3 more, none of them a separator, a dot, a wildcard, a blank or
// a control (what a journal or an undo record may name).
bool is_plain_dos_name(std::string_view name);

// The status (lstat) of what a resolved path names; false when there is
// nothing there. Taken from the lookup when it has it, relative to a held
// directory when the path is in one. Internal to platform/.
bool entry_status(const HostPath& host, struct stat& status);

// The host directory that is the root of drive `letter` (A-Z), or empty when the
// letter is after the last mapped drive or unmapped.
std::string drive_root(char letter);

}  // namespace platform
