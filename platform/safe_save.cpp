// The single-file save, and the kept copies and replacing renames of the
// maintenance runs; the rules are in safe_save.h.
#include "platform/safe_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "platform/confined_path.h"
#include "platform/directory_listing.h"
#include "platform/dos_path.h"
#include "platform/drive.h"
#include "platform/fault_injection.h"
#include "platform/target_checks.h"

namespace platform {

namespace {

using fault_injection::Operation;
using fault_injection::should_fail;
using target::parent_of;
using target::regular_or_missing;

// Makes a new file `name` in `directory` with the owner and permissions of
// `like`.
int create_like(int directory, const std::string& name, const struct stat& like) {
  const mode_t permissions = like.st_mode & 07777;
  const int fd = openat(directory, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        permissions & 0777);
  if (fd < 0) return -1;
  // The copy is the file's: its owner where this user may give it, and its
  // bits (which a change of owner or the umask may have taken away). Each is
  // set only when the new file lacks it: a change is a write of the inode.
  struct stat made {};
  const bool known = fstat(fd, &made) == 0;
  const bool owned = known && made.st_uid == like.st_uid && made.st_gid == like.st_gid;
  if (!owned && fchown(fd, like.st_uid, like.st_gid) != 0) {
    // Another owner is for the superuser to give; the bits still follow.
  }
  if (!owned || (made.st_mode & 07777) != permissions) fchmod(fd, permissions);
  return fd;
}

bool copy_bytes(int from, int to) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got < 0) return false;
    if (got == 0) return true;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = write(to, buffer + done, static_cast<std::size_t>(got - done));
      if (put <= 0) return false;
      done += put;
    }
  }
}

}  // namespace

std::unique_ptr<SafeSave> SafeSave::begin(std::string_view dos_path, Access access, Holders holders,
                                          Transaction* run) {
  std::unique_ptr<SafeSave> save(new SafeSave(run));
  save->file_ = save->transaction_->replace(dos_path, access, holders);
  if (save->file_ == nullptr) return nullptr;
  return save;
}

bool save_whole_file(std::string_view dos_path, std::span<const std::uint8_t> bytes, Access access,
                     Holders holders) {
  Transaction transaction;
  return transaction.save(dos_path, bytes, access, holders) && transaction.commit();
}

namespace {

// replace_file and keep_copy on an image drive: the change in memory, then
// written through now or by the run's commit.
bool finish_on_image(bool done, std::string_view to, Transaction* run) {
  if (!done) return false;
  if (run != nullptr) {
    run->adopt(to);
    return true;
  }
  const std::optional<image::Place> place = locate(to).image;
  if (should_fail(Operation::commit_directory) || !image::commit(*place->drive)) {
    detail::report(FileProblem::failed, to, EIO);
    return false;
  }
  return true;
}

// Both names on one image drive, or nothing once the reason is reported: a
// file does not move between an image and a folder. The fault-injection
// point `operation` is asked once both are found.
std::optional<std::pair<image::Place, image::Place>> image_places(std::string_view from,
                                                                  std::string_view to,
                                                                  Operation operation) {
  std::optional<image::Place> source = locate(from).image;
  std::optional<image::Place> target = locate(to).image;
  if (!source || !target) {
    detail::report(FileProblem::failed, to, EXDEV);
    return std::nullopt;
  }
  if (should_fail(operation)) {
    detail::report(FileProblem::failed, to, EIO);
    return std::nullopt;
  }
  return std::pair{std::move(*source), std::move(*target)};
}

}  // namespace

bool replace_file(std::string_view from, std::string_view to, Transaction* run) {
  if (on_image_drive(from) || on_image_drive(to)) {
    const auto places = image_places(from, to, Operation::replace);
    return places &&
           finish_on_image(image::replace_file(places->first, places->second, from), to, run);
  }
  std::optional<confined::Parent> source = parent_of(from);
  std::optional<confined::Parent> target = source ? parent_of(to) : std::nullopt;
  if (!source || !target) return false;
  struct stat status {};
  bool exists = false;
  if (!regular_or_missing(*source, from, false, status, exists) ||
      !regular_or_missing(*target, to, true, status, exists))
    return false;
  if (should_fail(Operation::replace)) {
    detail::report(FileProblem::failed, to, EIO);
    return false;
  }
  directory_listing::Update update;
  update.remove(source->host_path(source->name()));
  update.add(target->host_path(target->name()));
  if (renameat(source->fd(), source->name().c_str(), target->fd(), target->name().c_str()) != 0) {
    detail::report(detail::problem_of(errno), from, errno);
    return false;
  }
  update.done();
  if (run != nullptr) {
    // The file that took the name, and both directories.
    run->adopt(openat(target->fd(), target->name().c_str(),
                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    run->adopt(dup(target->fd()));
    run->adopt(dup(source->fd()));
    return true;
  }
  if (should_fail(Operation::commit_directory) || !target->commit() || !source->commit()) {
    detail::report(FileProblem::failed, to, EIO);
    return false;
  }
  return true;
}

bool keep_copy(std::string_view from, std::string_view to, Keep keep, Transaction* run) {
  if (on_image_drive(from) || on_image_drive(to)) {
    const auto places = image_places(from, to, Operation::link);
    return places && finish_on_image(image::keep_copy(places->first, places->second, to,
                                                      keep == Keep::link_when_possible),
                                     to, run);
  }
  std::optional<confined::Parent> source = parent_of(from);
  std::optional<confined::Parent> target = source ? parent_of(to) : std::nullopt;
  if (!source || !target) return false;
  struct stat status {};
  struct stat absent {};
  bool exists = false;
  if (!regular_or_missing(*source, from, false, status, exists) ||
      !regular_or_missing(*target, to, true, absent, exists))
    return false;
  if (exists) {
    detail::report(FileProblem::failed, to, EEXIST);
    return false;
  }
  if (should_fail(Operation::link)) {
    detail::report(FileProblem::failed, to, EIO);
    return false;
  }
  directory_listing::Update update;
  update.add(target->host_path(target->name()));
  bool kept =
      keep == Keep::link_when_possible &&
      linkat(source->fd(), source->name().c_str(), target->fd(), target->name().c_str(), 0) == 0;
  if (!kept) {
    const int in = openat(source->fd(), source->name().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const int out = in < 0 ? -1 : create_like(target->fd(), target->name(), status);
    if (out >= 0) {
      const struct timespec times[2] = {status.st_atim, status.st_mtim};
      kept =
          copy_bytes(in, out) && futimens(out, times) == 0 && (run != nullptr || fsync(out) == 0);
      if (kept && run != nullptr) run->adopt(dup(out));
      kept = close(out) == 0 && kept;
      if (!kept) unlinkat(target->fd(), target->name().c_str(), 0);
    }
    if (in >= 0) close(in);
  }
  if (!kept) {
    detail::report(FileProblem::failed, to, errno);
    return false;
  }
  update.done();
  if (run != nullptr) {
    run->adopt(dup(target->fd()));
    return true;
  }
  if (should_fail(Operation::commit_directory) || !target->commit()) {
    detail::report(FileProblem::failed, to, EIO);
    return false;
  }
  return true;
}

}  // namespace platform
