// The save service; the rules are in safe_save.h. With the old file there, the
// scratch file and the target are exchanged in one step (renameat2
// RENAME_EXCHANGE), so that the old bytes are still at hand under the scratch
// name until the directory is committed; only then are they removed. Where
// the file system cannot exchange, a plain rename replaces the target.
#include "platform/safe_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <utility>

#include "platform/confined_path.h"
#include "platform/directory_listing.h"
#include "platform/dos_path.h"
#include "platform/fault_injection.h"
#include "platform/open_files.h"

namespace platform {

namespace {

using fault_injection::Operation;
using fault_injection::should_fail;

unsigned scratch_counter = 0;

CommitBatch* active_batch = nullptr;

// More deferred descriptors than this are committed on the way, so that a
// long run does not run out of descriptors.
constexpr std::size_t kMostPending = 512;

// Files from this size on start their write-back when they join a batch.
constexpr off_t kWriteBackStart = 1 << 20;

// The stream buffer of a scratch file.
constexpr std::size_t kScratchBuffer = 64 * 1024;

// "~KZ12345.$$$": a valid DOS name that the host's own files never take.
std::string scratch_name(unsigned attempt) {
  const unsigned number =
      (static_cast<unsigned>(getpid()) * 7919u + scratch_counter++ + attempt) % 100000u;
  char name[16];
  std::snprintf(name, sizeof name, "~KZ%05u.$$$", number);
  return name;
}

// Taken once: the programs never change their umask, and reading it means
// setting it twice.
mode_t current_umask() {
  static const mode_t mask = [] {
    const mode_t taken = umask(0);
    umask(taken);
    return taken;
  }();
  return mask;
}

// The directory of a file on a ready drive, or nothing (the problem reported).
std::optional<confined::Parent> parent_of(std::string_view dos_path) {
  const HostPath host = resolve_dos_path(dos_path);
  if (host.status != PathStatus::ok || host.is_null_device) {
    detail::report(FileProblem::missing, dos_path);
    return std::nullopt;
  }
  std::optional<confined::Parent> parent = confined::Parent::open(host);
  if (!parent) detail::report(detail::problem_of(errno), dos_path, errno);
  return parent;
}

// The status of the parent's entry, which must be a regular file (not a link)
// or, when `may_be_missing`, absent. False with the problem reported. The
// lookup's own status answers when it has one (`host` resolved to the
// parent's entry), or knows the name is not there.
bool regular_or_missing(const confined::Parent& parent, std::string_view dos_path,
                        bool may_be_missing, struct stat& status, bool& exists,
                        const HostPath* host = nullptr) {
  if (host != nullptr && host->directory_fd < 0 && (host->entry_known || host->known_absent)) {
    exists = host->entry_known;
    if (exists) status = host->entry;
    errno = ENOENT;
  } else {
    exists = fstatat(parent.fd(), parent.name().c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
  }
  if (!exists) {
    if (errno == ENOENT && may_be_missing) return true;
    detail::report(detail::problem_of(errno), dos_path, errno);
    return false;
  }
  if (S_ISLNK(status.st_mode)) {
    detail::report(FileProblem::link, dos_path);
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    detail::report(FileProblem::not_regular, dos_path);
    return false;
  }
  return true;
}

// Gives the new file `fd`, created with `permissions`, the owner `uid`/`gid`
// and exactly those permissions. Each change is made only when the file does
// not have it already: a change of owner or mode is a write of the inode.
// False when the permissions could not be set.
bool settle_owner_and_mode(int fd, uid_t uid, gid_t gid, mode_t permissions, bool own_owner) {
  bool chowned = false;
  // Whether the file was made with exactly the permissions: the umask may
  // have taken bits away, and a change of owner takes away the set-id bits.
  bool exact = false;
  bool known = false;
  if (own_owner) {
    struct stat made;
    known = fstat(fd, &made) == 0;
    if (!known || made.st_uid != uid || made.st_gid != gid) {
      if (fchown(fd, uid, gid) != 0) {
        // Another owner is for the superuser to give; the bits still follow.
      }
      chowned = true;
    }
    if (known) exact = (made.st_mode & 07777) == permissions;
  }
  if (!known) exact = (permissions & ~mode_t{0777}) == 0 && (permissions & current_umask()) == 0;
  return (exact && !chowned) || fchmod(fd, permissions) == 0;
}

// Makes a new file `name` in `directory` with the owner and permissions of
// `like`.
int create_like(int directory, const std::string& name, const struct stat& like) {
  const mode_t permissions = like.st_mode & 07777;
  const int fd = openat(directory, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        permissions & 0777);
  if (fd < 0) return -1;
  settle_owner_and_mode(fd, like.st_uid, like.st_gid, permissions, true);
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

std::unique_ptr<SafeSave> SafeSave::begin(std::string_view dos_path, Access access,
                                          Holders holders) {
  detail::report(FileProblem::none, dos_path);
  if (should_fail(Operation::open)) {
    detail::report(FileProblem::failed, dos_path, EIO);
    return nullptr;
  }
  const HostPath host = resolve_dos_path(dos_path);
  if (host.status != PathStatus::ok) {
    detail::report(FileProblem::missing, dos_path);
    return nullptr;
  }
  std::unique_ptr<SafeSave> save(new SafeSave);
  save->dos_path_ = dos_path;
  if (host.is_null_device) {
    std::FILE* stream = std::fopen("/dev/null", "w+e");
    if (stream == nullptr) return nullptr;
    save->file_.reset(new File(stream));
    save->null_device_ = true;
    return save;
  }

  std::optional<confined::Parent> parent = confined::Parent::open(host);
  if (!parent) {
    detail::report(detail::problem_of(errno), dos_path, errno);
    return nullptr;
  }
  struct stat old {};
  if (!regular_or_missing(*parent, dos_path, true, old, save->target_exists_, &host))
    return nullptr;
  if (save->target_exists_) {
    // A file that may not be written is not replaced either.
    if (faccessat(parent->fd(), parent->name().c_str(), W_OK, AT_EACCESS) != 0) {
      detail::report(FileProblem::failed, dos_path, errno);
      return nullptr;
    }
    // The kernel's word that nobody has the file open saves the walk of
    // /proc, unless a snapshot has walked already and answers for free.
    const bool look =
        holders == Holders::refuse &&
        (detail::snapshot_walked() || !detail::surely_not_open(parent->fd(), parent->name()));
    const auto holding = look ? detail::find_holding({{old.st_dev, old.st_ino}}) : std::nullopt;
    if (holding) {
      detail::report_holder(dos_path, holding->pid, program_name(holding->pid));
      return nullptr;
    }
  }

  // The scratch file is made with the permissions it ends with (0600 for a
  // secret from the start), so that they are set once.
  mode_t permissions = 0600;
  if (access == Access::normal)
    permissions = save->target_exists_ ? old.st_mode & 07777 : 0666 & ~current_umask();
  int fd = -1;
  for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    save->scratch_name_ = scratch_name(attempt);
    directory_listing::Update update;
    update.add(parent->host_path(save->scratch_name_));
    fd = openat(parent->fd(), save->scratch_name_.c_str(),
                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions & 0777);
    if (fd >= 0) update.done();
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    detail::report(FileProblem::failed, dos_path, errno);
    return nullptr;
  }
  save->directory_host_ = parent->host_path("");
  save->target_name_ = parent->name();
  save->directory_ = parent->release();

  const bool settled = settle_owner_and_mode(fd, old.st_uid, old.st_gid, permissions,
                                             access == Access::normal && save->target_exists_);
  std::FILE* stream = settled ? fdopen(fd, "w+") : nullptr;
  if (stream == nullptr) {
    detail::report(FileProblem::failed, dos_path, errno);
    close(fd);
    save->abandon();
    return nullptr;
  }
  save->file_.reset(new File(stream));
  // A whole file is written: in large pieces, and without stdio asking the
  // file's status to choose its buffer.
  save->file_->give_buffer(kScratchBuffer);
  return save;
}

SafeSave::~SafeSave() {
  if (!done_) abandon();
  if (directory_ >= 0) close(directory_);
}

void SafeSave::abandon() {
  done_ = true;
  if (file_) {
    file_->close();
  }
  if (null_device_ || directory_ < 0 || scratch_name_.empty()) return;
  directory_listing::Update update;
  update.remove(directory_host_ + scratch_name_);
  if (unlinkat(directory_, scratch_name_.c_str(), 0) == 0) update.done();
}

bool SafeSave::commit() {
  if (done_) return false;
  if (null_device_) {
    done_ = true;
    return file_->close();
  }
  CommitBatch* batch = CommitBatch::active();
  if (batch == nullptr && SaveGroup::active() != nullptr) {
    // The group commits it with the others; the disk starts on it now.
    if (!file_->flush()) {
      detail::report(FileProblem::failed, dos_path_, errno);
      abandon();
      return false;
    }
    sync_file_range(fileno(file_->stream_), 0, 0, SYNC_FILE_RANGE_WRITE);
    std::unique_ptr<SafeSave> joined(new SafeSave);
    joined->take_over(*this);
    SaveGroup::active()->members_.push_back(std::move(joined));
    return true;
  }
  if (batch != nullptr ? !file_->flush() : !file_->commit()) {
    detail::report(FileProblem::failed, dos_path_, errno);
    abandon();
    return false;
  }
  if (batch != nullptr) batch->defer(dup(fileno(file_->stream_)));
  if (!put_in_place()) return false;
  if (batch != nullptr) {
    // The batch commits the directory; the old bytes are in the run's journal.
    batch->defer(dup(directory_));
  } else if (should_fail(Operation::commit_directory) ||
             (fsync(directory_) != 0 && errno != EINVAL)) {
    // Not surely on the disk: put the old state back.
    detail::report(FileProblem::failed, dos_path_, EIO);
    put_back();
    fsync(directory_);
    return false;
  }
  remove_old_bytes();
  return true;
}

void SafeSave::take_over(SafeSave& other) {
  dos_path_ = std::move(other.dos_path_);
  file_ = std::move(other.file_);
  directory_ = std::exchange(other.directory_, -1);
  directory_host_ = std::move(other.directory_host_);
  target_name_ = std::move(other.target_name_);
  scratch_name_ = std::move(other.scratch_name_);
  target_exists_ = other.target_exists_;
  other.done_ = true;
}

bool SafeSave::commit_scratch() {
  if (file_->commit()) return true;
  detail::report(FileProblem::failed, dos_path_, errno);
  abandon();
  return false;
}

bool SafeSave::put_in_place() {
  const bool closed = file_->close();
  if (!closed || should_fail(Operation::replace)) {
    detail::report(FileProblem::failed, dos_path_, closed ? EIO : errno);
    abandon();
    return false;
  }
  const char* scratch = scratch_name_.c_str();
  const char* target = target_name_.c_str();
  int renamed = -1;
  directory_listing::Update update;
  update.add(directory_host_ + target_name_);
  if (target_exists_) {
    renamed = renameat2(directory_, scratch, directory_, target, RENAME_EXCHANGE);
    exchanged_ = renamed == 0;
    if (renamed != 0 && (errno == EINVAL || errno == ENOSYS))
      renamed = renameat(directory_, scratch, directory_, target);
  } else {
    renamed = renameat2(directory_, scratch, directory_, target, RENAME_NOREPLACE);
    if (renamed != 0 && (errno == EINVAL || errno == ENOSYS))
      renamed = renameat(directory_, scratch, directory_, target);
  }
  if (renamed != 0) {
    detail::report(detail::problem_of(errno), dos_path_, errno);
    abandon();
    return false;
  }
  if (!exchanged_) update.remove(directory_host_ + scratch_name_);
  update.done();
  done_ = true;
  return true;
}

void SafeSave::put_back() {
  if (exchanged_) {
    renameat2(directory_, scratch_name_.c_str(), directory_, target_name_.c_str(), RENAME_EXCHANGE);
    done_ = false;
    abandon();
  } else if (!target_exists_) {
    directory_listing::Update undo;
    undo.remove(directory_host_ + target_name_);
    if (unlinkat(directory_, target_name_.c_str(), 0) == 0) undo.done();
  }
}

void SafeSave::remove_old_bytes() {
  if (!exchanged_ || should_fail(Operation::remove)) return;
  directory_listing::Update cleanup;
  cleanup.remove(directory_host_ + scratch_name_);
  if (unlinkat(directory_, scratch_name_.c_str(), 0) == 0) cleanup.done();
}

namespace {
SaveGroup* active_group = nullptr;
}  // namespace

SaveGroup::SaveGroup() {
  if (active_group == nullptr) active_group = this;
}

SaveGroup::~SaveGroup() {
  commit();
}

SaveGroup* SaveGroup::active() {
  return active_group;
}

bool SaveGroup::commit() {
  if (active_group == this) active_group = nullptr;
  std::vector<std::unique_ptr<SafeSave>> members = std::move(members_);
  members_.clear();
  if (members.empty()) return true;
  // Every scratch file on the disk before any of them takes its target's
  // place; on a failure none does.
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (!members[i]->commit_scratch()) return false;  // the rest go with their destructors
  }
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (members[i]->put_in_place()) continue;
    for (std::size_t j = i; j-- > 0;) members[j]->put_back();
    for (std::size_t j = 0; j < i; ++j) fsync(members[j]->directory_);
    return false;
  }
  // Each directory committed once; if one cannot be, every file goes back.
  bool committed = !should_fail(Operation::commit_directory);
  std::vector<std::pair<dev_t, ino_t>> done;
  for (std::size_t i = 0; committed && i < members.size(); ++i) {
    struct stat status {};
    const bool known = fstat(members[i]->directory_, &status) == 0;
    const std::pair<dev_t, ino_t> identity{status.st_dev, status.st_ino};
    if (known && std::find(done.begin(), done.end(), identity) != done.end()) continue;
    committed = fsync(members[i]->directory_) == 0 || errno == EINVAL;
    if (known) done.push_back(identity);
  }
  if (!committed) {
    detail::report(FileProblem::failed, members.front()->dos_path_, EIO);
    for (std::size_t j = members.size(); j-- > 0;) members[j]->put_back();
    for (const std::unique_ptr<SafeSave>& member : members) fsync(member->directory_);
    return false;
  }
  for (const std::unique_ptr<SafeSave>& member : members) member->remove_old_bytes();
  return true;
}

bool save_whole_file(std::string_view dos_path, std::span<const std::uint8_t> bytes, Access access,
                     Holders holders) {
  std::unique_ptr<SafeSave> save = SafeSave::begin(dos_path, access, holders);
  if (!save) return false;
  if (save->file().write(bytes.data(), bytes.size()) != bytes.size()) {
    detail::report(FileProblem::failed, dos_path, errno);
    return false;
  }
  return save->commit();
}

bool replace_file(std::string_view from, std::string_view to) {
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
  if (CommitBatch* batch = CommitBatch::active()) {
    batch->defer(dup(target->fd()));
    batch->defer(dup(source->fd()));
    return true;
  }
  if (should_fail(Operation::commit_directory) || !target->commit() || !source->commit()) {
    detail::report(FileProblem::failed, to, EIO);
    return false;
  }
  return true;
}

bool keep_copy(std::string_view from, std::string_view to, Keep keep) {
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
      CommitBatch* batch = CommitBatch::active();
      kept =
          copy_bytes(in, out) && futimens(out, times) == 0 && (batch != nullptr || fsync(out) == 0);
      if (kept && batch != nullptr) batch->defer(dup(out));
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
  if (CommitBatch* batch = CommitBatch::active()) {
    batch->defer(dup(target->fd()));
    return true;
  }
  if (should_fail(Operation::commit_directory) || !target->commit()) {
    detail::report(FileProblem::failed, to, EIO);
    return false;
  }
  return true;
}

CommitBatch::CommitBatch() {
  active_batch = this;
}

CommitBatch::~CommitBatch() {
  if (!done_) commit();
}

CommitBatch* CommitBatch::active() {
  return active_batch;
}

void CommitBatch::defer(int fd) {
  if (fd < 0) return;
  Pending pending{fd, 0, 0};
  struct stat status;
  if (fstat(fd, &status) == 0) {
    pending.device = status.st_dev;
    pending.inode = status.st_ino;
    // A directory that many saves change is committed once.
    for (const Pending& other : pending_) {
      if (other.device == pending.device && other.inode == pending.inode) {
        close(fd);
        return;
      }
    }
    // The disk starts on a large file's bytes now, while the run goes on, so
    // that the commit at the end waits for less. Only a start: the commit is
    // still what makes them safe. For small files the call costs more than
    // the disk would wait.
    if (S_ISREG(status.st_mode) && status.st_size >= kWriteBackStart)
      sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  }
  pending_.push_back(pending);
  // Committed on the way: the end commits what comes after.
  if (pending_.size() >= kMostPending && !commit_pending()) failed_ = true;
}

bool CommitBatch::commit_pending() {
  // One commit of each file system holds everything the batch wrote; where
  // that fails, each file and directory on its own.
  bool committed = true;
  std::vector<dev_t> synced;
  for (const Pending& pending : pending_) {
    if (std::find(synced.begin(), synced.end(), pending.device) != synced.end()) continue;
    if (syncfs(pending.fd) != 0) {
      for (const Pending& each : pending_)
        committed = (fsync(each.fd) == 0 || errno == EINVAL) && committed;
      break;
    }
    synced.push_back(pending.device);
  }
  for (const Pending& pending : pending_) close(pending.fd);
  pending_.clear();
  return committed;
}

bool CommitBatch::commit() {
  if (active_batch == this) active_batch = nullptr;
  if (done_) return false;
  done_ = true;
  const bool committed = !failed_ && !should_fail(Operation::commit);
  return commit_pending() && committed;
}

}  // namespace platform
