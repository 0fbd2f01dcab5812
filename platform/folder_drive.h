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
  // A letter that is no drive, or has no medium (`status`).
  explicit FolderDrive(PathStatus status) : letter_root_(true), status_(status) {}

  HostPath resolve_host(const DrivePath& path) const;
  // Holds the directory `path` (directory_hold.h); the hold's key, or ""
  // when nothing was held.
  std::string hold(const DrivePath& path) const;

  DriveKind kind() const override { return DriveKind::folder; }
  Location resolve(const DrivePath& path) const override;

  std::unique_ptr<File> open(const DrivePath& path, Intent intent, Access access) const override;
  bool rename_file(const DrivePath& from, const Drive& to_drive,
                   const DrivePath& to) const override;
  bool remove_file(const DrivePath& path) const override;
  std::optional<std::int64_t> modification_time(const DrivePath& path) const override;
  bool file_present(const DrivePath& path) const override;
  bool set_modification_time(const DrivePath& path, std::int64_t seconds) const override;

  FileState file_state(const DrivePath& path) const override;
  bool commit_directory_of(const DrivePath& path) const override;
  bool make_private_directory(const DrivePath& path) const override;
  std::uint64_t sample_checksum(const DrivePath& path) const override;
  EntryKind entry_kind(const DrivePath& path) const override;
  bool remove_private_directory(const DrivePath& path) const override;
  std::vector<std::string> directory_names(const DrivePath& path) const override;

  bool directory_exists(const DrivePath& path) const override;
  bool list_file_names(const DrivePath& path, std::vector<std::string>& names) const override;

  InputProblem check_input_file(const DrivePath& path, std::size_t max_bytes) const override;
  InputFile read_input_file(const DrivePath& path, std::size_t max_bytes) const override;
  InputFile read_input_start(const DrivePath& path, std::size_t count) const override;

 private:
  int open_input(const DrivePath& path, std::size_t max_bytes, std::size_t& size,
                 InputFile& input) const;
  // The key under which paths in the directory `rest` are resolved, or ""
  // for one whose files are not remembered.
  std::string directory_key(std::string_view rest) const;
  // The directory's DOS path with a separator after it when a file name
  // joined to that resolves under the directory's key, in drive-letter form;
  // else "".
  std::string directory_prefix(const DrivePath& path, const std::string& key) const;
  // For a letter without medium: drive_not_ready set, true.
  bool missing() const;

  std::string root_;  // "/" for host absolute paths, "" for the current directory
  bool letter_root_;
  PathStatus status_ = PathStatus::ok;
};

// The drives of the paths without a letter.
const FolderDrive& host_root_drive();
const FolderDrive& current_directory_drive();

// The name in host directory `directory` that equals `name` ignoring ASCII
// case, for a directory opened after its path was resolved.
std::optional<std::string> find_in_other_case(const std::string& directory, std::string_view name);

}  // namespace platform
