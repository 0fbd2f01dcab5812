// The drives: every DOS path is resolved by the drive it lies on, in one
// place for each kind, and the file services ask that drive to do their work.
//
// Two kinds:
// - a folder drive (platform/folder_drive.h): a host directory that is a
//   drive letter's root, the host's root for a path that starts with a
//   separator, or the current directory for a path without a drive; it owns
//   the lookup of each component, the remembered and held directories and
//   the lookup of a name in another case. A letter that is no drive, or has
//   no medium, is a folder drive that resolves every path to that status;
// - an image drive (platform/image_files.h): a DOS partition of a disk image,
//   whose volume looks names up itself.
// The drive map (drive_map.h) says which letter is which kind. A path without
// a drive is on the home's image drive when the home is a DOS path on one.
//
// Choosing a path's drive looks at nothing on the disk and never sets
// drive_not_ready; resolving the path on it does. The drive objects are made
// when a letter is first asked for and made again after any change of the
// environment. Internal to platform/.
//
//   const platform::OnDrive on("A:\\MESS\\MESS001\\MHEADER.DAT");
//   return on.drive().file_state(on.path());
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_path.h"
#include "platform/drive_map.h"
#include "platform/file.h"
#include "platform/file_state.h"
#include "platform/image_files.h"
#include "platform/input_file.h"

namespace platform {

// Where a DOS path lands: a place in an image's partition, or else a host
// path (whose status tells a drive that is not there).
struct Location {
  std::optional<image::Place> image;
  HostPath host;
};

// A DOS path as its drive takes it: as the caller named it (for the reports)
// and the part that the drive resolves (after the drive letter, or joined to
// an image home).
struct DrivePath {
  std::string_view dos;
  std::string_view rest;
};

// The operations of file.h, file_state.h, directory_names.h and input_file.h
// on one drive; each has the meaning that its header gives it.
class Drive {
 public:
  virtual ~Drive() = default;
  virtual DriveKind kind() const = 0;
  virtual Location resolve(const DrivePath& path) const = 0;

  virtual std::unique_ptr<File> open(const DrivePath& path, Intent intent, Access access) const = 0;
  // `to` lies on `to_drive`, a drive of the same kind.
  virtual bool rename_file(const DrivePath& from, const Drive& to_drive,
                           const DrivePath& to) const = 0;
  virtual bool remove_file(const DrivePath& path) const = 0;
  virtual std::optional<std::int64_t> modification_time(const DrivePath& path) const = 0;
  virtual bool file_present(const DrivePath& path) const = 0;
  virtual bool set_modification_time(const DrivePath& path, std::int64_t seconds) const = 0;

  virtual FileState file_state(const DrivePath& path) const = 0;
  virtual bool commit_directory_of(const DrivePath& path) const = 0;
  virtual bool make_private_directory(const DrivePath& path) const = 0;
  virtual std::uint64_t sample_checksum(const DrivePath& path) const = 0;
  virtual EntryKind entry_kind(const DrivePath& path) const = 0;
  virtual bool remove_private_directory(const DrivePath& path) const = 0;
  virtual std::vector<std::string> directory_names(const DrivePath& path) const = 0;

  virtual bool directory_exists(const DrivePath& path) const = 0;
  virtual bool list_file_names(const DrivePath& path, std::vector<std::string>& names) const = 0;

  virtual InputProblem check_input_file(const DrivePath& path, std::size_t max_bytes) const = 0;
  virtual InputFile read_input_file(const DrivePath& path, std::size_t max_bytes) const = 0;
  virtual InputFile read_input_start(const DrivePath& path, std::size_t count) const = 0;
};

// A DOS path and the drive it lies on, chosen without looking at the disk.
class OnDrive {
 public:
  explicit OnDrive(std::string_view dos_path);
  OnDrive(const OnDrive&) = delete;
  OnDrive& operator=(const OnDrive&) = delete;

  const Drive& drive() const { return *drive_; }
  const DrivePath& path() const { return path_; }
  Location resolve() const { return drive_->resolve(path_); }

 private:
  std::string joined_;  // a path without a drive on an image home, joined to it
  DrivePath path_;
  const Drive* drive_;
};

// Where `dos_path` lands, as its drive resolves it. A drive without medium
// also sets drive_not_ready.
Location locate(std::string_view dos_path);

// Whether `dos_path` lies on an image drive, told without resolving it or
// touching drive_not_ready.
bool on_image_drive(std::string_view dos_path);

}  // namespace platform
