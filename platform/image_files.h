// The file services on an image drive (platform/partition_drive.h): the
// operations of file.h, file_state.h, directory_names.h and input_file.h on a
// place in a DOS partition of a disk image. Internal to platform/.
//
// Rules:
// - An image drive is opened once per process, at the first path on it, and
//   stays open (and locked) until the end. A drive whose image is refused
//   (held open by another process, damaged) says why on standard error once
//   and is a drive without medium from then on.
// - When the home is a DOS path on an image drive, the DOS current directory
//   is the home: a path without a drive is resolved there.
// - Changes stay in the volume's memory until a commit (File::commit, a
//   transaction's commit, commit_directory_of) writes them all through the
//   sector journal.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fat_volume.h"
#include "platform/file.h"
#include "platform/file_state.h"
#include "platform/image_drive.h"

namespace platform {
// A File's state on an image drive: its entry, position and mode.
struct ImageFile {
  ImageDrive* drive = nullptr;
  fat::Node node;
  std::uint64_t position = 0;
  bool append = false;
  bool writable = false;
};
}  // namespace platform

namespace platform::image {

struct Place {
  ImageDrive* drive = nullptr;          // null: the image could not be opened
  std::vector<std::string> components;  // below the partition's root
  bool null_device = false;             // "X:\NUL"
  std::string name() const { return components.empty() ? "" : components.back(); }
};

// The home as given by a DOS KZ_HOME on an image drive ("A:\BBS"), or "" when
// the home is not on an image drive.
std::string image_home();
// Opens the home's image drive now, or tries again one that was refused (its
// lock is the home's lock).
struct HomeDrive {
  int lock_fd = -1;             // the open image; -1 when refused
  std::string refusal;          // why not, naming the image
  bool locked_by_ours = false;  // refused only for another program's lock
  std::string image_path;       // the image file
};
HomeDrive open_home_drive();

// The entry at a place, or its directory's.
std::optional<fat::Node> find(const Place& place);
std::optional<fat::Node> find_directory_of(const Place& place);

std::unique_ptr<File> open_file(const Place& place, std::string_view dos_path, Intent intent);
bool rename_file(const Place& from, const Place& to, std::string_view dos_from);
bool remove_file(const Place& place, std::string_view dos_path);
std::optional<std::int64_t> modification_time(const Place& place);
bool set_modification_time(const Place& place, std::int64_t seconds);
FileState file_state(const Place& place);
EntryKind entry_kind(const Place& place);
std::uint64_t sample_checksum(const Place& place);
bool make_directory(const Place& place);
bool remove_directory(const Place& place);
// The names in a directory; `files_only` leaves out subdirectories. False
// when it is no directory.
bool names(const Place& place, bool files_only, std::vector<std::string>& names);
// Every change of the volume written through; false with every change
// forgotten (the image as it was at the last commit).
bool commit(ImageDrive& drive);

// replace_file and keep_copy of safe_save.h within one image, the changes
// left in memory.
bool replace_file(const Place& from, const Place& to, std::string_view dos_from);
// With `share`, the copy shares the clusters in memory until the commit
// (fat::Volume::link): a file that goes or is replaced whole before then
// leaves them to the other, and no bytes are copied.
bool keep_copy(const Place& from, const Place& to, std::string_view dos_to, bool share);

// The length of an open file; a commit of the file commits its drive.
long size_of(ImageFile& file);
bool commit_file(ImageFile& file);

// The first `count` bytes of a file (all of a shorter one); nothing when it
// is missing or no regular file.
std::optional<std::string> read_start(const Place& place, std::size_t count);

}  // namespace platform::image
