// An image drive: a DOS partition of a disk image as one of the drives of
// platform/drive.h. It resolves a path to a place in the partition and does
// the file services' work on the image's volume (platform/image_files.h).
// Internal to platform/.
#pragma once

#include <string>

#include "platform/drive.h"

namespace platform::image {

class PartitionDrive final : public Drive {
 public:
  // `value`: the variable's "IMAGE[#N]" of drive `letter`.
  PartitionDrive(char letter, std::string value) : letter_(letter), value_(std::move(value)) {}

  // Where `path` lands in the partition. The image is opened at the first
  // path on it; a drive whose image is refused sets drive_not_ready.
  Place place_of(const DrivePath& path) const;

  DriveKind kind() const override { return DriveKind::image; }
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
  char letter_;
  std::string value_;
};

}  // namespace platform::image
