// One drive on a DOS partition of a PC-9801 hard-disk image, opened for the
// length of a program's work on it.
//
// Opening it, in this order:
// - the image is a regular file (no link) and no other process holds it open
//   (an emulator that runs it): refused otherwise, naming the process;
// - it is locked (flock), shared for reading, exclusive for changing; a lock
//   of another program of ours refuses it the same way;
// - a sector journal that stands is taken back (platform/sector_journal.h)
//   before anything reads the image, the exclusive lock held for that;
// - the N-th DOS partition is found and its volume opened.
// Every refusal is a line that names the image.
//
// Changes stay in the volume's memory until commit() writes them through the
// sector journal, and only while the lock is exclusive; rollback() forgets
// them. A drive opened for reading never writes a byte (save one left by a
// standing journal's recovery).
//
//   auto opened = platform::ImageDrive::open("/srv/pc98.nhd#2", platform::ImageDrive::Use::change);
//   if (!opened.drive) { std::fputs(opened.error.c_str(), stderr); return 3; }
//   ... opened.drive->volume() ...
//   if (opened.drive->commit().outcome != platform::sector_journal::Written::done) ...
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/fat_volume.h"
#include "platform/pc98_disk.h"
#include "platform/sector_journal.h"

namespace platform {

class ImageDrive {
 public:
  enum class Use { read, change };
  struct Opened {
    std::unique_ptr<ImageDrive> drive;
    std::string error;   // why it was refused, naming the image
    std::string notice;  // what a recovery did, naming the image; "" when nothing
    // Refused only because another program of ours holds the lock in a way
    // that excludes `use`: it may be tried again, or for reading.
    bool locked_by_ours = false;
  };
  // `value` is the drive's "IMAGE[#N]".
  static Opened open(std::string_view value, Use use);
  ~ImageDrive();
  ImageDrive(const ImageDrive&) = delete;
  ImageDrive& operator=(const ImageDrive&) = delete;

  fat::Volume& volume() { return *volume_; }
  const pc98::Partition& partition() const { return partition_; }
  const std::string& image_path() const { return image_path_; }
  // The open image, whose flock is the lock: a home on the drive is locked
  // with it (platform/home_lock.h turns it shared or exclusive).
  int lock_fd() const { return fd_; }

  // Makes the lock exclusive, trying ten times a second for up to
  // `wait_seconds`; false when other programs of ours still share it.
  bool take_alone(int wait_seconds);
  // Who holds the image beside this process, as a line for standard error.
  std::string holder_notice() const;
  sector_journal::WriteResult commit();
  void rollback() { volume_->discard(); }

 private:
  ImageDrive() = default;
  int fd_ = -1;
  std::string image_path_;
  pc98::Partition partition_;
  std::unique_ptr<fat::Volume> volume_;
};

}  // namespace platform
