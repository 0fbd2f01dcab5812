// A folder drive: a host directory whose DOS paths become host paths here,
// and only here (platform/drive.h).
//
// Rules:
// - The base of a resolution is the drive letter's root (a drive whose root
//   is missing has no medium), "/" for a host absolute path, or the current
//   directory (kept relative) for a path without a drive.
// - "\" and "/" both separate components (a 0x5C trail byte of a double-byte
//   character is part of its name); "." is dropped and ".." never climbs
//   above the base.
// - Each component is looked up exactly first, then ignoring ASCII case
//   (first match in byte order, from the remembered listings of
//   directory_listing.h); from the first that exists in neither form on, the
//   components are kept as written.
// - "NUL" as the last component names the null device: it exists exactly
//   when the drive exists and is ready.
// - The directory of a file named below a drive root or the host root is
//   remembered, so that the files of one board directory resolve without
//   looking up their directory again; a held directory (directory_hold.h)
//   answers from its listing alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/drive.h"

namespace platform {

class FolderDrive final : public Drive {
 public:
  // `letter_root`: `root` is a drive letter's root, looked at when a path
  // on it is resolved.
  FolderDrive(std::string root, bool letter_root)
      : root_(std::move(root)), letter_root_(letter_root) {}

  DriveKind kind() const override { return DriveKind::folder; }
  Location resolve(std::string_view dos_path, std::string_view rest) const override;
  HostPath resolve_host(std::string_view dos_path, std::string_view rest) const;

  // Holds the directory `dos_directory` (directory_hold.h), of which `rest`
  // is the part after the drive letter; the hold's key, or "" when nothing
  // was held.
  std::string hold(std::string_view dos_directory, std::string_view rest) const;

 private:
  // The key under which paths in the directory `rest` are resolved, or ""
  // for one whose files are not remembered.
  std::string directory_key(std::string_view rest) const;
  // `dos_directory` with a separator after it when a file name joined to
  // that resolves under the directory's key, in drive-letter form; else "".
  std::string directory_prefix(std::string_view dos_directory, std::string_view rest,
                               const std::string& key) const;
  bool missing() const;

  std::string root_;  // "/" for host absolute paths, "" for the current directory
  bool letter_root_;
};

// The drives of the paths without a letter.
const FolderDrive& host_root_drive();
const FolderDrive& current_directory_drive();

// The name in host directory `directory` that equals `name` ignoring ASCII
// case, for a directory opened after its path was resolved.
std::optional<std::string> find_in_other_case(const std::string& directory, std::string_view name);

}  // namespace platform
