// Opening an image drive: refusals, the lock, recovery, the volume.
#include "platform/image_drive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/open_files.h"
#include "platform/output_signals.h"

namespace platform {

namespace {

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string held_by(const std::string& image, int pid) {
  if (pid <= 0)
    return image +
           ": 他のユーザのプロセスが開いています (エミュレータを止めてから使ってください)\n";
  return image + ": プロセス " + std::to_string(pid) + " (" + program_name(pid) +
         ") が開いています (エミュレータを止めてから使ってください)\n";
}

// Another process that holds the image open: its pid (0 for one of another
// user that only the kernel's lease answer shows), or -1 for none.
int other_holder(int fd, bool lease_says_open) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return -1;
  const auto holding = detail::find_holding({{status.st_dev, status.st_ino}});
  if (holding) return holding->pid;
  if (lease_says_open && !detail::saw_every_process()) return 0;
  return -1;
}

}  // namespace

ImageDrive::~ImageDrive() {
  if (fd_ >= 0) close(fd_);  // the lock goes with it
}

ImageDrive::Opened ImageDrive::open(std::string_view value, Use use) {
  const std::optional<pc98::ImageName> name = pc98::parse_image_name(value);
  if (!name) return {nullptr, std::string(value) + ": 区画の番号は #1 から #16 です\n", ""};
  const std::string& image = name->path;

  // The kernel's word on other holders is asked before this process opens it.
  bool lease_says_open = false;
  if (const int directory = ::open(directory_of(image).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      directory >= 0) {
    lease_says_open = detail::lease_answer(directory, name_of(image)) == detail::LeaseAnswer::open;
    close(directory);
  }
  std::unique_ptr<ImageDrive> drive(new ImageDrive);
  drive->image_path_ = image;
  drive->fd_ = ::open(image.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  // An image this user may only read still serves for reading.
  if (drive->fd_ < 0 && use == Use::read && (errno == EACCES || errno == EROFS))
    drive->fd_ = ::open(image.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat status {};
  if (drive->fd_ < 0 || fstat(drive->fd_, &status) != 0 || !S_ISREG(status.st_mode))
    return {nullptr, image + ": イメージを読み書きできません (" + std::strerror(errno) + ")\n", ""};
  bool shared_with_ours = false;
  if (flock(drive->fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return {nullptr, image + ": イメージをロックできません\n", ""};
    // Another of our programs holds it: a reader may share it with another
    // reader, which looked for other holders itself, unless a journal stands
    // that only the exclusive lock may take back.
    if (use == Use::change || flock(drive->fd_, LOCK_SH | LOCK_NB) != 0 ||
        access(sector_journal::journal_path(image).c_str(), F_OK) == 0)
      return {nullptr, held_by(image, other_holder(drive->fd_, true)), "", true};
    shared_with_ours = true;
  }
  if (const int holder = other_holder(drive->fd_, lease_says_open);
      holder >= 0 && !shared_with_ours)
    return {nullptr, held_by(image, holder), ""};

  const sector_journal::Recovery recovery =
      shared_with_ours ? sector_journal::Recovery{} : sector_journal::recover(drive->fd_, image);
  if (recovery.outcome == sector_journal::Recovered::refused ||
      recovery.outcome == sector_journal::Recovered::failed)
    return {nullptr, recovery.message, ""};
  if (use == Use::read) flock(drive->fd_, LOCK_SH);

  const pc98::Found found = pc98::find_partition(drive->fd_, image, name->number);
  if (!found.partition) return {nullptr, found.error, recovery.message};
  drive->partition_ = *found.partition;
  fat::Volume::Opened volume =
      fat::Volume::open(drive->fd_, found.partition->first_byte, found.partition->length,
                        image + "#" + std::to_string(name->number));
  if (!volume.volume) return {nullptr, volume.error, recovery.message};
  drive->volume_ = std::move(volume.volume);
  return {std::move(drive), "", recovery.message};
}

bool ImageDrive::take_alone(int wait_seconds) {
  for (long tries = static_cast<long>(wait_seconds) * 10;; --tries) {
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
    // A refused conversion may have let the shared lock go.
    flock(fd_, LOCK_SH | LOCK_NB);
    if (tries <= 0 || pending_ending_signal() != 0) return false;
    const timespec pause{0, 100'000'000};
    nanosleep(&pause, nullptr);
  }
}

std::string ImageDrive::holder_notice() const {
  // Another program of ours that reads the image shares its lock: it ends
  // by itself, and KZ_LOCK_WAIT lets a writer wait for that.
  const int pid = other_holder(fd_, true);
  const std::string who = pid > 0
                              ? "プロセス " + std::to_string(pid) + " (" + program_name(pid) + ")"
                              : std::string("他のプロセス");
  return image_path_ + ": " + who +
         " が使用中なので書き込めません (KZ_LOCK_WAIT に秒数を設定すると待ちます)\n";
}

sector_journal::WriteResult ImageDrive::commit() {
  // Readers of ours may share the lock; the image changes only under the
  // lock alone. A refused conversion may have let the shared lock go.
  if (volume_->changed() && flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    flock(fd_, LOCK_SH | LOCK_NB);
    volume_->discard();
    return {sector_journal::Written::not_written, error};
  }
  // Entries that still share clusters (kept copies made as links) get their
  // own now: no chain stands twice on the disk.
  if (!volume_->separate_shared()) {
    const int error = volume_->error() == fat::VolumeError::no_space ? ENOSPC : EIO;
    volume_->discard();
    return {sector_journal::Written::not_written, error};
  }
  // Sectors that follow each other are journaled and written as one piece
  // (sector_journal.h).
  std::vector<sector_journal::Piece> pieces;
  for (const fat::SectorChange& change : volume_->changes())
    pieces.push_back({partition_.first_byte + change.offset, *change.bytes});
  std::vector<sector_journal::Copy> copies;
  for (const fat::ClusterCopy& copy : volume_->copies())
    copies.push_back(
        {partition_.first_byte + copy.from, partition_.first_byte + copy.to, copy.size});
  const sector_journal::WriteResult result = sector_journal::write(
      fd_, image_path_, {partition_.first_byte, partition_.length}, pieces, copies);
  if (result.outcome == sector_journal::Written::done)
    volume_->forget_changes();
  else
    volume_->discard();
  return result;
}

}  // namespace platform
