// The transaction; its states and rules are in transaction.h.
#include "platform/transaction.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/confined_path.h"
#include "platform/directory_listing.h"
#include "platform/dos_path.h"
#include "platform/drive.h"
#include "platform/fault_injection.h"
#include "platform/folder_drive.h"
#include "platform/home_lock.h"
#include "platform/image_files.h"
#include "platform/open_files.h"
#include "platform/sjis_bytes.h"
#include "platform/target_checks.h"

namespace platform {

namespace {

using fault_injection::Operation;
using fault_injection::should_fail;
using target::parent_of;

constexpr const char* kUndoRecordName = "~KZTRANS.$$$";
constexpr const char* kBadUndoRecordName = "~KZTRANS.BAD";
constexpr const char* kUndoRecordHeader = "KZTRANS 1";

// More descriptors than this are written through on the way, so that a long
// run does not run out of them.
constexpr std::size_t kMostAdopted = 512;

// The stream buffer of a scratch file: a whole file goes out in few writes.
constexpr std::size_t kScratchBuffer = 64 * 1024;

unsigned scratch_counter = 0;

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

// Whether the running user may give a file this owner and group.
bool may_give_owner(uid_t uid, gid_t gid) {
  if (geteuid() == 0) return true;
  if (uid != geteuid()) return false;
  if (gid == getegid()) return true;
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

std::string owner_name(uid_t uid) {
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[1024];
  if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
    return found->pw_name;
  return std::to_string(uid);
}

ino_t inode_of(int directory, const std::string& name) {
  struct stat status {};
  return fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 ? status.st_ino : 0;
}

bool same_directory(int a, int b) {
  struct stat first {
  }, second{};
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// A directory written through; EINVAL: a file system with nothing to write.
bool sync_directory(int directory) {
  return !should_fail(Operation::commit_directory) && (fsync(directory) == 0 || errno == EINVAL);
}

bool rename_no_replace(int from_directory, const std::string& from, int to_directory,
                       const std::string& to) {
  if (renameat2(from_directory, from.c_str(), to_directory, to.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without RENAME_NOREPLACE: a new link fails just as well.
  if (linkat(from_directory, from.c_str(), to_directory, to.c_str(), 0) != 0) return false;
  if (unlinkat(from_directory, from.c_str(), 0) == 0) return true;
  const int error = errno;
  unlinkat(to_directory, to.c_str(), 0);
  errno = error;
  return false;
}

// A scratch name free in `directory`, made there as an empty file with
// `permissions` (O_EXCL), or -1.
int make_scratch(int directory, std::string& name, mode_t permissions) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    name = scratch_name(attempt);
    const int fd = openat(directory, name.c_str(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions & 0777);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// A free scratch name in `directory`, not made.
std::string free_scratch_name(int directory) {
  std::string name;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    name = scratch_name(attempt);
    if (inode_of(directory, name) == 0) break;
  }
  return name;
}

std::uint32_t checksum(std::string_view text) {
  std::uint32_t sum = 2166136261u;
  for (unsigned char c : text) sum = (sum ^ c) * 16777619u;
  return sum;
}

}  // namespace

bool is_scratch_name(std::string_view name) {
  if (name.size() != 12 || !name.starts_with("~KZ") || !name.ends_with(".$$$")) return false;
  for (char c : name.substr(3, 5))
    if (c < '0' || c > '9') return false;
  return true;
}

struct Transaction::Change {
  enum class Kind { replace, create, remove, rename, null_device };
  Kind kind = Kind::replace;
  std::string dos_path;  // the target; for a rename the file renamed
  std::string to_dos_path;
  int directory = -1;  // of the target
  int to_directory = -1;
  std::string directory_host;  // for the remembered directory listings
  std::string to_directory_host;
  std::string name;     // of the target in its directory
  std::string to_name;  // a rename's new name
  // replace and create: the scratch with the new bytes; once placed, where
  // the old bytes of a replaced file are. remove: where the old bytes go.
  std::string scratch;
  std::string keep;  // replace: where the old bytes are once placed
  std::unique_ptr<File> file;
  ino_t inode = 0;  // replace, create: the new file's; remove, rename: the file's
  bool placed = false;

  ~Change() {
    if (directory >= 0) close(directory);
    if (to_directory >= 0) close(to_directory);
  }
  bool staged_scratch() const { return kind == Kind::replace || kind == Kind::create; }
};

Transaction::Transaction() = default;

Transaction::Transaction(Transaction& run) : run_(&run) {}

Transaction::~Transaction() {
  if (!done_) {
    discard_staged();
    discard_on_image();
  }
  for (int fd : adopted_descriptors_) close(fd);
}

bool Transaction::fail_with_last_problem() {
  if (result_.ok()) result_ = last_save_problem();
  if (result_.ok()) result_.problem = FileProblem::failed;
  return false;
}

bool Transaction::fail(FileProblem problem, std::string_view dos_path, int error) {
  detail::report(problem, dos_path, error);
  return fail_with_last_problem();
}

File* Transaction::replace(std::string_view dos_path, Access access, Holders holders) {
  if (done_ || failed()) return nullptr;
  detail::report(FileProblem::none, dos_path);
  if (should_fail(Operation::open)) {
    fail(FileProblem::failed, dos_path, EIO);
    return nullptr;
  }
  Location at = locate(dos_path);
  if (at.image) return replace_on_image(dos_path, *at.image);
  auto change = std::make_unique<Change>();
  change->dos_path = dos_path;
  const HostPath host = std::move(at.host);
  if (host.status != PathStatus::ok) {
    fail(FileProblem::missing, dos_path, ENOENT);
    return nullptr;
  }
  if (host.is_null_device) {
    std::FILE* stream = std::fopen("/dev/null", "w+e");
    if (stream == nullptr) {
      fail(FileProblem::failed, dos_path, errno);
      return nullptr;
    }
    change->kind = Change::Kind::null_device;
    change->file.reset(new File(stream));
    changes_.push_back(std::move(change));
    return changes_.back()->file.get();
  }
  std::optional<confined::Parent> parent = confined::Parent::open(host);
  if (!parent) {
    fail(detail::problem_of(errno), dos_path, errno);
    return nullptr;
  }
  struct stat old {};
  bool exists = false;
  if (!target::regular_or_missing(*parent, dos_path, true, old, exists, &host)) {
    fail_with_last_problem();
    return nullptr;
  }
  if (exists) {
    // A file that may not be written is not replaced either.
    if (faccessat(parent->fd(), parent->name().c_str(), W_OK, AT_EACCESS) != 0) {
      fail(detail::problem_of(errno), dos_path, errno);
      return nullptr;
    }
    // The new file would belong to whoever runs the program: refused unless
    // it can be given the old file's owner and group.
    if (!may_give_owner(old.st_uid, old.st_gid)) {
      detail::report_owner(dos_path, owner_name(old.st_uid));
      fail_with_last_problem();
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
      fail_with_last_problem();
      return nullptr;
    }
    // A holder that the look could not see (another user's process): the
    // kernel's word is enough.
    if (look && detail::unseen_holder(parent->fd(), parent->name(), {old.st_dev, old.st_ino})) {
      detail::report_holder(dos_path, 0, "");
      fail_with_last_problem();
      return nullptr;
    }
  }
  change->kind = exists ? Change::Kind::replace : Change::Kind::create;
  // The scratch file is made with the permissions it ends with (0600 for a
  // secret from the start), so that they are set once.
  mode_t permissions = 0600;
  if (access == Access::normal)
    permissions = exists ? old.st_mode & 07777 : 0666 & ~current_umask();
  uid_t uid = old.st_uid;
  gid_t gid = old.st_gid;
  bool give_owner = exists;
  if (!exists && detail::running_as_root()) {
    // As root, a new file belongs to the owner of the directory it is made in.
    struct stat directory {};
    give_owner = fstat(parent->fd(), &directory) == 0;
    uid = directory.st_uid;
    gid = directory.st_gid;
  }
  directory_listing::Update update;
  const int fd = [&] {
    std::string name;
    const int made = make_scratch(parent->fd(), name, permissions);
    change->scratch = name;
    return made;
  }();
  if (fd < 0) {
    fail(detail::problem_of(errno), dos_path, errno);
    return nullptr;
  }
  update.add(parent->host_path(change->scratch));
  update.done();
  change->directory_host = parent->host_path("");
  change->name = parent->name();
  change->directory = parent->release();
  struct stat made {};
  fstat(fd, &made);
  change->inode = made.st_ino;
  const bool chown_needed = give_owner && (made.st_uid != uid || made.st_gid != gid);
  const bool owned = !chown_needed || fchown(fd, uid, gid) == 0;
  // The umask may have taken bits away, and a change of owner the set-id bits.
  const bool moded = owned && (((made.st_mode & 07777) == permissions && !chown_needed) ||
                               fchmod(fd, permissions) == 0);
  std::FILE* stream = moded ? fdopen(fd, "w+") : nullptr;
  if (stream == nullptr) {
    const int error = errno;
    close(fd);
    changes_.push_back(std::move(change));
    fail(detail::problem_of(error), dos_path, error);
    return nullptr;
  }
  change->file.reset(new File(stream));
  change->file->give_buffer(kScratchBuffer);
  changes_.push_back(std::move(change));
  return changes_.back()->file.get();
}

bool Transaction::save(std::string_view dos_path, std::span<const std::uint8_t> bytes,
                       Access access, Holders holders) {
  File* file = replace(dos_path, access, holders);
  if (file == nullptr) return false;
  if (file->write(bytes.data(), bytes.size()) != bytes.size())
    return fail(detail::problem_of(errno ? errno : EIO), dos_path, errno ? errno : EIO);
  return true;
}

bool Transaction::remove(std::string_view dos_path) {
  if (done_ || failed()) return false;
  Location at = locate(dos_path);
  if (at.image) return remove_on_image(dos_path, *at.image);
  HostPath host;
  std::optional<confined::Parent> parent = parent_of(std::move(at.host), dos_path, &host);
  if (!parent) return fail_with_last_problem();
  struct stat status {};
  bool exists = false;
  if (!target::regular_or_missing(*parent, dos_path, true, status, exists, &host))
    return fail_with_last_problem();
  if (!exists) return true;
  auto change = std::make_unique<Change>();
  change->kind = Change::Kind::remove;
  change->dos_path = dos_path;
  change->inode = status.st_ino;
  change->directory_host = parent->host_path("");
  change->name = parent->name();
  change->directory = parent->release();
  changes_.push_back(std::move(change));
  return true;
}

bool Transaction::rename(std::string_view from, std::string_view to) {
  if (done_ || failed()) return false;
  if (on_image_drive(from) || on_image_drive(to)) return rename_on_image(from, to);
  HostPath from_host, to_host;
  std::optional<confined::Parent> source = parent_of(from, &from_host);
  std::optional<confined::Parent> destination = source ? parent_of(to, &to_host) : std::nullopt;
  if (!source || !destination) return fail_with_last_problem();
  struct stat status {
  }, absent{};
  bool exists = false, taken = false;
  if (!target::regular_or_missing(*source, from, true, status, exists, &from_host) ||
      !target::regular_or_missing(*destination, to, true, absent, taken, &to_host))
    return fail_with_last_problem();
  if (!exists) return fail(FileProblem::missing, from, ENOENT);
  if (taken) return fail(FileProblem::failed, to, EEXIST);
  auto change = std::make_unique<Change>();
  change->kind = Change::Kind::rename;
  change->dos_path = from;
  change->to_dos_path = to;
  change->inode = status.st_ino;
  change->directory_host = source->host_path("");
  change->name = source->name();
  change->to_directory_host = destination->host_path("");
  change->to_name = destination->name();
  change->directory = source->release();
  change->to_directory = destination->release();
  changes_.push_back(std::move(change));
  return true;
}

void Transaction::adopt(std::string_view dos_path, Contents contents) {
  // On an image, every change in memory goes through at the commit.
  if (on_image_drive(dos_path)) {
    const std::optional<image::Place> place = locate(dos_path).image;
    if (place && place->drive != nullptr && image_ == nullptr) image_ = place->drive;
    return;
  }
  adopted_.push_back({std::string(dos_path), contents});
}

void Transaction::adopt(int descriptor) {
  if (descriptor < 0) return;
  // A directory that many changes touch is written through once.
  struct stat status {};
  if (fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
    const std::pair<dev_t, ino_t> identity{status.st_dev, status.st_ino};
    if (std::find(adopted_directories_.begin(), adopted_directories_.end(), identity) !=
        adopted_directories_.end()) {
      close(descriptor);
      return;
    }
    adopted_directories_.push_back(identity);
  }
  adopted_descriptors_.push_back(descriptor);
  // A long run's files are written through in batches, so that it holds a
  // bounded number open; its directories, one descriptor each, wait for the
  // commit, which writes each through once.
  if (adopted_descriptors_.size() - adopted_directories_.size() >= kMostAdopted)
    write_through_descriptors(false);
}

bool Transaction::commit() {
  if (done_) return false;
  if (failed()) {
    discard_staged();
    discard_on_image();
    done_ = true;
    detail::report(result_.problem, result_.path, result_.error);
    return false;
  }
  if (image_ != nullptr) {
    if (!commit_on_image()) {
      discard_staged();
      done_ = true;
      detail::report(result_.problem, result_.path, result_.error);
      return false;
    }
    if (changes_.empty() && adopted_.empty() && adopted_descriptors_.empty()) {
      done_ = true;
      detail::report(FileProblem::none, "");
      return true;
    }
  }
  if (run_ != nullptr) return commit_part();
  // A program that held its home shared has it alone before its first change.
  if (auto holder = write_refusal()) {
    discard_staged();
    done_ = true;
    detail::report_holder(changes_.empty() ? "" : changes_.front()->dos_path, holder->pid,
                          holder->program);
    fail_with_last_problem();
    return false;
  }
  std::size_t placed = 0;
  const bool committed = write_through_adopted() && write_through_scratch_files() &&
                         (changes_.size() < 2 || write_undo_record()) &&
                         place(changes_.size(), placed) && commit_directories();
  if (!committed) {
    take_back(placed);
    discard_staged();
    remove_undo_record();
    done_ = true;
    fail_with_last_problem();
    detail::report(result_.problem, result_.path, result_.error);
    return false;
  }
  // The commit point: without the undo record nothing takes the change back.
  if (undo_directory_ >= 0) {
    if (should_fail(Operation::remove) || unlinkat(undo_directory_, kUndoRecordName, 0) != 0) {
      fail(FileProblem::failed, changes_.front()->dos_path, errno ? errno : EIO);
      take_back(placed);
      discard_staged();
      remove_undo_record();
      done_ = true;
      detail::report(result_.problem, result_.path, result_.error);
      return false;
    }
    // Not surely on the disk yet, the record would take the change back
    // after a crash, as a whole: the commit stands either way.
    fsync(undo_directory_);
    close(undo_directory_);
    undo_directory_ = -1;
  }
  done_ = true;
  // The old bytes go last; a stop before leaves only scratch files.
  remove_old_bytes();
  detail::report(FileProblem::none, changes_.empty() ? "" : changes_.back()->dos_path);
  return true;
}

bool Transaction::write_through_scratch_files() {
  for (const std::unique_ptr<Change>& change : changes_) {
    if (!change->file) continue;
    if (!change->file->commit()) {
      const int error = errno != 0 ? errno : EIO;
      return fail(detail::problem_of(error), change->dos_path, error);
    }
    const bool closed = change->file->close();
    change->file.reset();
    if (!closed) return fail(detail::problem_of(errno), change->dos_path, errno);
  }
  return true;
}

namespace {

// What a line of the undo record stands for: replaced, new, deleted, moved.
char record_letter(Transaction::Change::Kind kind) {
  using Kind = Transaction::Change::Kind;
  return kind == Kind::replace  ? 'R'
         : kind == Kind::create ? 'N'
         : kind == Kind::remove ? 'D'
                                : 'M';
}

}  // namespace

// One line per change in the record's directory: what it is, its names and
// the inode that tells whether it has been made.
bool Transaction::write_undo_record() {
  const int directory = changes_.front()->directory;
  if (directory < 0) return true;
  std::string record = std::string(kUndoRecordHeader) + "\n";
  for (const std::unique_ptr<Change>& change : changes_) {
    if (change->directory < 0 || !same_directory(change->directory, directory)) continue;
    if (change->kind == Change::Kind::rename && !same_directory(change->to_directory, directory))
      continue;
    if (change->kind == Change::Kind::null_device) continue;
    // A removal's old bytes go to a name chosen now, so that the record has it.
    if (change->kind == Change::Kind::remove)
      change->scratch = free_scratch_name(change->directory);
    const std::string& other =
        change->kind == Change::Kind::rename ? change->to_name : change->scratch;
    char line[160];
    std::snprintf(line, sizeof line, "%c %s %s %llu\n", record_letter(change->kind),
                  change->name.c_str(), other.c_str(),
                  static_cast<unsigned long long>(change->inode));
    record += line;
  }
  char end[32];
  std::snprintf(end, sizeof end, "END %08x\n", checksum(record));
  record += end;
  if (should_fail(Operation::open))
    return fail(FileProblem::failed, changes_.front()->dos_path, EIO);
  const int fd = openat(directory, kUndoRecordName,
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail(detail::problem_of(errno), changes_.front()->dos_path, errno);
  undo_directory_ = dup(directory);
  const bool written =
      !should_fail(Operation::write) &&
      write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size()) &&
      !should_fail(Operation::commit) && fdatasync(fd) == 0;
  const int error = errno ? errno : EIO;
  const bool closed = close(fd) == 0;
  if (!written || !closed || !sync_directory(directory))
    return fail(detail::problem_of(error), changes_.front()->dos_path, error);
  return true;
}

// After the commit point: the old bytes of replaced and removed files, kept
// under scratch names until now, go. A failure leaves only a scratch file.
void Transaction::remove_old_bytes() {
  for (const std::unique_ptr<Change>& change : changes_) {
    const std::string& old = change->kind == Change::Kind::replace  ? change->keep
                             : change->kind == Change::Kind::remove ? change->scratch
                                                                    : std::string();
    if (old.empty() || should_fail(Operation::remove)) continue;
    directory_listing::Update update;
    update.remove(change->directory_host + old);
    if (unlinkat(change->directory, old.c_str(), 0) == 0) update.done();
  }
}

void Transaction::remove_undo_record() {
  if (undo_directory_ < 0) return;
  if (unlinkat(undo_directory_, kUndoRecordName, 0) == 0) fsync(undo_directory_);
  close(undo_directory_);
  undo_directory_ = -1;
}

bool Transaction::place(std::size_t count, std::size_t& placed) {
  for (placed = 0; placed < count; ++placed) {
    Change& change = *changes_[placed];
    if (change.kind == Change::Kind::null_device) continue;
    if (should_fail(Operation::replace)) return fail(FileProblem::failed, change.dos_path, EIO);
    directory_listing::Update update;
    bool done = false;
    switch (change.kind) {
      case Change::Kind::replace: {
        update.add(change.directory_host + change.name);
        // Exchanged, the old bytes stay at hand under the scratch name.
        done = renameat2(change.directory, change.scratch.c_str(), change.directory,
                         change.name.c_str(), RENAME_EXCHANGE) == 0;
        if (!done && (errno == EINVAL || errno == ENOSYS)) {
          // No exchange here: a second name keeps the old bytes while the new
          // file takes the target's name, then they move to the scratch name,
          // where an exchange would have left them.
          const std::string aside = free_scratch_name(change.directory);
          done = linkat(change.directory, change.name.c_str(), change.directory, aside.c_str(),
                        0) == 0;
          done = done && renameat(change.directory, change.scratch.c_str(), change.directory,
                                  change.name.c_str()) == 0;
          done = done && renameat(change.directory, aside.c_str(), change.directory,
                                  change.scratch.c_str()) == 0;
        }
        if (done) change.keep = change.scratch;
        break;
      }
      case Change::Kind::create:
        update.add(change.directory_host + change.name);
        update.remove(change.directory_host + change.scratch);
        done = rename_no_replace(change.directory, change.scratch, change.directory, change.name);
        break;
      case Change::Kind::remove:
        if (change.scratch.empty()) change.scratch = free_scratch_name(change.directory);
        update.remove(change.directory_host + change.name);
        update.add(change.directory_host + change.scratch);
        done = rename_no_replace(change.directory, change.name, change.directory, change.scratch);
        break;
      case Change::Kind::rename:
        update.remove(change.directory_host + change.name);
        update.add(change.to_directory_host + change.to_name);
        done =
            rename_no_replace(change.directory, change.name, change.to_directory, change.to_name);
        break;
      case Change::Kind::null_device:
        break;
    }
    if (!done) return fail(detail::problem_of(errno), change.dos_path, errno);
    update.done();
    change.placed = true;
  }
  return true;
}

bool Transaction::commit_directories() {
  std::vector<int> synced;
  auto sync_once = [&](int directory) {
    if (directory < 0) return true;
    for (int other : synced)
      if (other == directory || same_directory(other, directory)) return true;
    synced.push_back(directory);
    return sync_directory(directory);
  };
  for (const std::unique_ptr<Change>& change : changes_) {
    if (!sync_once(change->directory) || !sync_once(change->to_directory))
      return fail(FileProblem::failed, change->dos_path, EIO);
  }
  return true;
}

void Transaction::take_back(std::size_t placed) {
  for (std::size_t i = std::min(placed + 1, changes_.size()); i-- > 0;) {
    Change& change = *changes_[i];
    if (!change.placed) continue;
    directory_listing::Update update;
    switch (change.kind) {
      case Change::Kind::replace:
        // The old bytes over the new file, in one step.
        update.remove(change.directory_host + change.keep);
        renameat(change.directory, change.keep.c_str(), change.directory, change.name.c_str());
        change.keep.clear();
        break;
      case Change::Kind::create:
        update.remove(change.directory_host + change.name);
        unlinkat(change.directory, change.name.c_str(), 0);
        break;
      case Change::Kind::remove:
        update.add(change.directory_host + change.name);
        update.remove(change.directory_host + change.scratch);
        rename_no_replace(change.directory, change.scratch, change.directory, change.name);
        change.scratch.clear();
        break;
      case Change::Kind::rename:
        update.add(change.directory_host + change.name);
        update.remove(change.to_directory_host + change.to_name);
        rename_no_replace(change.to_directory, change.to_name, change.directory, change.name);
        break;
      case Change::Kind::null_device:
        break;
    }
    update.done();
    change.placed = false;
    if (change.directory >= 0) fsync(change.directory);
    if (change.to_directory >= 0) fsync(change.to_directory);
  }
}

void Transaction::discard_staged() {
  for (const std::unique_ptr<Change>& change : changes_) {
    if (change->file) change->file->close();
    change->file.reset();
    if (change->placed || !change->staged_scratch() || change->directory < 0 ||
        change->scratch.empty())
      continue;
    directory_listing::Update update;
    update.remove(change->directory_host + change->scratch);
    if (unlinkat(change->directory, change->scratch.c_str(), 0) == 0) update.done();
    change->scratch.clear();
  }
}

struct Transaction::ImageChange {
  enum class Kind { replace, create, remove, rename, null_device };
  Kind kind = Kind::replace;
  std::string dos_path;  // the target; for a rename the file renamed
  std::string to_dos_path;
  image::Place place;
  image::Place to_place;       // a rename's target; replace and create: the scratch
  std::unique_ptr<File> file;  // the scratch's new bytes, until the commit
};

bool Transaction::uses_image(ImageDrive* drive, std::string_view dos_path) {
  if (drive == nullptr) return fail(FileProblem::missing, dos_path, ENOENT);
  // One image a transaction, so that one journal takes it.
  if (image_ != nullptr && image_ != drive) return fail(FileProblem::failed, dos_path, EXDEV);
  image_ = drive;
  return true;
}

File* Transaction::replace_on_image(std::string_view dos_path, const image::Place& place) {
  auto change = std::make_unique<ImageChange>();
  change->dos_path = dos_path;
  if (place.null_device) {
    std::FILE* stream = std::fopen("/dev/null", "w+e");
    if (stream == nullptr) {
      fail(FileProblem::failed, dos_path, errno);
      return nullptr;
    }
    change->kind = ImageChange::Kind::null_device;
    change->file.reset(new File(stream));
    image_changes_.push_back(std::move(change));
    return image_changes_.back()->file.get();
  }
  if (!uses_image(place.drive, dos_path)) return nullptr;
  const std::optional<fat::Node> directory = image::find_directory_of(place);
  if (!directory) {
    fail(FileProblem::missing, dos_path, ENOENT);
    return nullptr;
  }
  const std::optional<fat::Node> old = image::find(place);
  if (old && old->is_directory()) {
    fail(FileProblem::not_regular, dos_path, EISDIR);
    return nullptr;
  }
  change->kind = old ? ImageChange::Kind::replace : ImageChange::Kind::create;
  change->place = place;
  change->to_place = place;
  fat::Volume& volume = place.drive->volume();
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    change->to_place.components.back() = scratch_name(attempt);
    if (!image::find(change->to_place)) break;
  }
  if (!volume.create_file(*directory, change->to_place.name(), fat::dos_time(std::time(nullptr)))) {
    fail(volume.error() == fat::VolumeError::no_space ? FileProblem::no_space : FileProblem::failed,
         dos_path, volume.error() == fat::VolumeError::no_space ? ENOSPC : EIO);
    return nullptr;
  }
  change->file = image::open_file(change->to_place, dos_path, Intent::update);
  if (!change->file) {
    image_changes_.push_back(std::move(change));
    fail_with_last_problem();
    return nullptr;
  }
  image_changes_.push_back(std::move(change));
  return image_changes_.back()->file.get();
}

bool Transaction::remove_on_image(std::string_view dos_path, const image::Place& place) {
  if (!uses_image(place.drive, dos_path)) return false;
  const std::optional<fat::Node> node = image::find(place);
  if (!node)
    return image::find_directory_of(place) ? true : fail(FileProblem::missing, dos_path, ENOENT);
  if (node->is_directory()) return fail(FileProblem::not_regular, dos_path, EISDIR);
  auto change = std::make_unique<ImageChange>();
  change->kind = ImageChange::Kind::remove;
  change->dos_path = dos_path;
  change->place = place;
  image_changes_.push_back(std::move(change));
  return true;
}

bool Transaction::rename_on_image(std::string_view from, std::string_view to) {
  const std::optional<image::Place> source = locate(from).image;
  const std::optional<image::Place> target = locate(to).image;
  if (!source || !target || source->drive != target->drive)
    return fail(FileProblem::failed, from, EXDEV);
  if (!uses_image(source->drive, from)) return false;
  const std::optional<fat::Node> node = image::find(*source);
  if (!node) return fail(FileProblem::missing, from, ENOENT);
  if (node->is_directory()) return fail(FileProblem::not_regular, from, EISDIR);
  if (!image::find_directory_of(*target)) return fail(FileProblem::missing, to, ENOENT);
  if (image::find(*target)) return fail(FileProblem::failed, to, EEXIST);
  auto change = std::make_unique<ImageChange>();
  change->kind = ImageChange::Kind::rename;
  change->dos_path = from;
  change->to_dos_path = to;
  change->place = *source;
  change->to_place = *target;
  image_changes_.push_back(std::move(change));
  return true;
}

bool Transaction::place_on_image() {
  for (const std::unique_ptr<ImageChange>& change : image_changes_) {
    bool placed = true;
    switch (change->kind) {
      case ImageChange::Kind::null_device:
        break;
      case ImageChange::Kind::replace:
        placed = image::remove_file(change->place, change->dos_path);
        [[fallthrough]];
      case ImageChange::Kind::create:
        placed = placed && image::rename_file(change->to_place, change->place, change->dos_path);
        break;
      case ImageChange::Kind::remove:
        placed = image::remove_file(change->place, change->dos_path);
        break;
      case ImageChange::Kind::rename:
        placed = image::rename_file(change->place, change->to_place, change->dos_path);
        break;
    }
    if (!placed) return fail_with_last_problem();
  }
  return true;
}

bool Transaction::commit_on_image() {
  for (const std::unique_ptr<ImageChange>& change : image_changes_) {
    if (!change->file) continue;
    const bool closed = change->file->close();
    change->file.reset();
    if (!closed) return fail(FileProblem::no_space, change->dos_path, ENOSPC);
  }
  const std::string first = image_changes_.empty() ? "" : image_changes_.front()->dos_path;
  if (run_ != nullptr) {
    // The run's commit writes the volume through; its journal takes a
    // failure back.
    if (!place_on_image()) return false;
    image_changes_.clear();
    if (run_->image_ == nullptr) run_->image_ = image_;
    return true;
  }
  image_->volume().checkpoint();
  if (!place_on_image()) {
    image_->volume().back_to_checkpoint();
    return false;
  }
  image_->volume().drop_checkpoint();
  image_changes_.clear();
  if (should_fail(Operation::commit) || !image::commit(*image_)) {
    // The volume is as the image holds it: as before.
    return fail(FileProblem::failed, first, EIO);
  }
  return true;
}

void Transaction::discard_on_image() {
  for (const std::unique_ptr<ImageChange>& change : image_changes_) {
    if (change->file) change->file->close();
    change->file.reset();
    if (change->kind == ImageChange::Kind::replace || change->kind == ImageChange::Kind::create)
      image::remove_file(change->to_place, change->dos_path);
  }
  image_changes_.clear();
}

bool Transaction::commit_part() {
  done_ = true;
  // The staged files go in place as they are, and the run writes them and
  // their directories through at its own commit; its journal puts them back
  // after a crash.
  for (const std::unique_ptr<Change>& change : changes_) {
    if (!change->file) continue;
    const bool flushed = change->file->flush();
    if (flushed) run_->adopt(dup(fileno(change->file->stream_)));
    const bool closed = change->file->close() && flushed;
    change->file.reset();
    if (!closed) {
      fail(detail::problem_of(errno), change->dos_path, errno);
      discard_staged();
      detail::report(result_.problem, result_.path, result_.error);
      return false;
    }
  }
  std::size_t placed = 0;
  if (!place(changes_.size(), placed)) {
    take_back(placed);
    discard_staged();
    detail::report(result_.problem, result_.path, result_.error);
    return false;
  }
  remove_old_bytes();
  for (const std::unique_ptr<Change>& change : changes_) {
    if (change->directory >= 0) run_->adopt(dup(change->directory));
    if (change->to_directory >= 0) run_->adopt(dup(change->to_directory));
  }
  return true;
}

namespace {

// Where the last separator of a DOS path is (npos: none); a trail byte 0x5C
// is no separator.
std::size_t last_separator(std::string_view path) {
  return find_last_single_byte(path, "\\/");
}

// The directory part of a DOS path, as a path of its own ("A:\\" for a file
// in a root, "A:" for "A:NAME", "." for a bare name).
std::string dos_directory_of(std::string_view path) {
  const std::size_t end = last_separator(path);
  if (end == std::string_view::npos)
    return path.size() >= 2 && path[1] == ':' ? std::string(path.substr(0, 2)) : ".";
  if (end == 2 && path[1] == ':') return std::string(path.substr(0, 3));
  if (end == 0) return std::string(path.substr(0, 1));
  return std::string(path.substr(0, end));
}

std::string dos_name_of(std::string_view path) {
  const std::size_t end = last_separator(path);
  std::string_view name = end == std::string_view::npos ? path : path.substr(end + 1);
  if (end == std::string_view::npos && name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
  return std::string(name);
}

// An open directory of the run's files and the names in it that hold the
// run's bytes.
struct AdoptedDirectory {
  std::string dos_path;
  std::vector<std::string> written;
};

// `name` of the open directory at `host_directory` for reading, in its own
// case or, as DOS finds it, in another; never through a link.
int open_in(int directory, const std::string& host_directory, const std::string& name) {
  const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = openat(directory, name.c_str(), flags);
  if (fd >= 0 || errno != ENOENT) return fd;
  const std::optional<std::string> found = find_in_other_case(host_directory, name);
  return found ? openat(directory, found->c_str(), flags) : -1;
}

}  // namespace

// Exactly the adopted files that hold bytes of the run, then each of their
// directories once. Each directory is found and opened once, its files
// opened from it.
namespace {

// Written through once each in a pass, whoever named them.
class DirectoriesDone {
 public:
  DirectoriesDone() = default;
  explicit DirectoriesDone(std::vector<std::pair<dev_t, ino_t>> done) : done_(std::move(done)) {}
  bool first_time(int fd) {
    struct stat status {};
    if (fstat(fd, &status) != 0) return true;
    const std::pair<dev_t, ino_t> identity{status.st_dev, status.st_ino};
    if (std::find(done_.begin(), done_.end(), identity) != done_.end()) return false;
    done_.push_back(identity);
    return true;
  }

 private:
  std::vector<std::pair<dev_t, ino_t>> done_;
};

}  // namespace

namespace {

// Writes the files through, several at a time: the file system's journal
// commit and the disk's cache flush that one write-through waits for then
// serve the others too, instead of one after the other for each file. The
// first error, or 0.
int write_through_files(const std::vector<int>& files) {
  constexpr std::size_t kAtOnce = 8;
  std::atomic<std::size_t> next{0};
  std::atomic<int> first_error{0};
  auto work = [&] {
    for (std::size_t i = next++; i < files.size(); i = next++) {
      if (fdatasync(files[i]) == 0 || errno == EINVAL) continue;
      int none = 0;
      first_error.compare_exchange_strong(none, errno);
    }
  };
  std::vector<std::thread> helpers;
  try {
    while (helpers.size() + 1 < std::min(kAtOnce, files.size())) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // No more threads to be had: the ones there are do the rest.
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  return first_error;
}

}  // namespace

// The files and directories handed over: the disk is started on all the
// files first, so that the write-through of each finds its bytes under way
// and the file system's journal commits many of them at once.
bool Transaction::write_through_descriptors(bool with_directories) {
  std::vector<int> descriptors = std::move(adopted_descriptors_);
  adopted_descriptors_.clear();
  DirectoriesDone done;
  std::vector<bool> directory(descriptors.size(), false);
  for (std::size_t i = 0; i < descriptors.size(); ++i) {
    struct stat status {};
    directory[i] = fstat(descriptors[i], &status) == 0 && S_ISDIR(status.st_mode);
    if (!directory[i]) sync_file_range(descriptors[i], 0, 0, SYNC_FILE_RANGE_WRITE);
  }
  std::vector<int> files;
  for (std::size_t i = 0; i < descriptors.size(); ++i)
    if (!directory[i]) files.push_back(descriptors[i]);
  int error = write_through_files(files);
  for (std::size_t i = 0; i < descriptors.size(); ++i) {
    if (directory[i] && !with_directories) {
      adopted_descriptors_.push_back(descriptors[i]);
      continue;
    }
    if (error == 0 && directory[i] && done.first_time(descriptors[i]) &&
        fsync(descriptors[i]) != 0 && errno != EINVAL)
      error = errno;
    close(descriptors[i]);
  }
  return error == 0 || fail(detail::problem_of(error), "", error);
}

bool Transaction::write_through_adopted() {
  if (adopted_.empty() && adopted_descriptors_.empty()) return !failed();
  if (should_fail(Operation::commit))
    return fail(FileProblem::failed, adopted_.empty() ? "" : adopted_.front().path, EIO);
  if (!write_through_descriptors() || failed()) return false;
  // The directories written through with the descriptors are done.
  DirectoriesDone done(std::move(adopted_directories_));
  adopted_directories_.clear();
  if (adopted_.empty()) return true;
  std::vector<AdoptedDirectory> directories;
  std::unordered_map<std::string, std::size_t> directory_at;  // in `directories`
  std::unordered_set<std::string> seen;
  for (const Adopted& adopted : adopted_) {
    auto [at, fresh] = directory_at.try_emplace(dos_directory_of(adopted.path), directories.size());
    if (fresh) directories.push_back({at->first, {}});
    if (adopted.contents == Contents::written && seen.insert(adopted.path).second)
      directories[at->second].written.push_back(dos_name_of(adopted.path));
  }
  // The files in pieces: the disk is started on every file of a piece
  // first, so that the write-through of each that follows finds its bytes
  // under way and the file system's journal commits many of them at once.
  constexpr std::size_t kPiece = 256;
  std::vector<int> piece;
  bool synced = true;
  int error = 0;
  auto write_through_piece = [&] {
    if (synced && (error = write_through_files(piece)) != 0) synced = false;
    for (int fd : piece) close(fd);
    piece.clear();
  };
  for (const AdoptedDirectory& directory : directories) {
    const HostPath host = resolve_dos_path(directory.dos_path);
    const int fd = host.status == PathStatus::ok ? confined::open_directory(host) : -1;
    if (fd < 0) continue;  // a directory that is gone holds nothing to write
    for (const std::string& name : directory.written) {
      const int file = open_in(fd, host.path, name);
      if (file < 0) continue;  // gone: its directory says so
      struct stat status {};
      if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(file);
        continue;
      }
      sync_file_range(file, 0, 0, SYNC_FILE_RANGE_WRITE);
      piece.push_back(file);
      if (piece.size() == kPiece) write_through_piece();
    }
    write_through_piece();
    if (done.first_time(fd) && synced && fsync(fd) != 0 && errno != EINVAL) {
      synced = false;
      error = errno;
    }
    close(fd);
    if (!synced) return fail(detail::problem_of(error), directory.dos_path, error);
  }
  return true;
}

namespace {

struct UndoLine {
  char kind;
  std::string name, other;
  ino_t inode;
};

// The lines of a record whose form and checksum hold, else nothing.
// Whether a record has its end line: one without was cut off while it was
// written, before any change was placed.
bool whole_undo_record(const std::string& text) {
  return text.rfind("\nEND ") != std::string::npos && text.ends_with("\n");
}

std::optional<std::vector<UndoLine>> parse_undo_record(const std::string& text) {
  const std::size_t end = text.rfind("END ");
  if (!text.starts_with(std::string(kUndoRecordHeader) + "\n") || end == std::string::npos)
    return std::nullopt;
  unsigned sum = 0;
  if (std::sscanf(text.c_str() + end, "END %8x\n", &sum) != 1 ||
      sum != checksum(std::string_view(text).substr(0, end)))
    return std::nullopt;
  std::vector<UndoLine> lines;
  std::size_t at = text.find('\n') + 1;
  while (at < end) {
    const std::size_t line_end = text.find('\n', at);
    if (line_end == std::string::npos || line_end > end) return std::nullopt;
    const std::string line = text.substr(at, line_end - at);
    at = line_end + 1;
    char kind = 0;
    char name[64], other[64];
    unsigned long long inode = 0;
    if (std::sscanf(line.c_str(), "%c %63s %63s %llu", &kind, name, other, &inode) != 4)
      return std::nullopt;
    UndoLine parsed{kind, name, other, static_cast<ino_t>(inode)};
    const bool scratch_other = kind == 'R' || kind == 'N' || kind == 'D';
    if (std::string_view("RNDM").find(kind) == std::string_view::npos ||
        !is_plain_dos_name(parsed.name) || !is_plain_dos_name(parsed.other) ||
        (scratch_other && !is_scratch_name(parsed.other)))
      return std::nullopt;
    lines.push_back(std::move(parsed));
  }
  return lines;
}

// One line taken back; false when a file it needs is not as the line says.
bool take_back_line(int directory, const UndoLine& line) {
  const ino_t name_inode = inode_of(directory, line.name);
  const ino_t other_inode = inode_of(directory, line.other);
  switch (line.kind) {
    case 'R':  // the new file took the name: the old bytes back over it
      if (name_inode == line.inode)
        return other_inode != 0 &&
               renameat(directory, line.other.c_str(), directory, line.name.c_str()) == 0;
      return other_inode != line.inode || unlinkat(directory, line.other.c_str(), 0) == 0;
    case 'N':
      if (name_inode == line.inode) return unlinkat(directory, line.name.c_str(), 0) == 0;
      return other_inode != line.inode || unlinkat(directory, line.other.c_str(), 0) == 0;
    case 'D':
      if (name_inode == 0 && other_inode == line.inode)
        return rename_no_replace(directory, line.other, directory, line.name);
      return true;
    case 'M':
      if (name_inode == 0 && other_inode == line.inode)
        return rename_no_replace(directory, line.other, directory, line.name);
      return true;
  }
  return false;
}

}  // namespace

// The scratch files of saves that were cut off: nothing of ours is running
// now, and a scratch file never holds anything still needed once no undo
// record names it. A link under such a name goes itself, never its target.
void remove_scratch_files(int directory, const std::string& host_directory) {
  const int listing = dup(directory);
  DIR* stream = listing >= 0 ? fdopendir(listing) : nullptr;
  if (stream == nullptr) {
    if (listing >= 0) close(listing);
    return;
  }
  std::vector<std::string> scratch;
  directory_listing::read_entries(dirfd(stream), [&](std::string_view name, unsigned char type) {
    if (is_scratch_name(name) && type != DT_DIR) scratch.emplace_back(name);
  });
  closedir(stream);
  for (const std::string& name : scratch) {
    directory_listing::Update update;
    update.remove(host_directory + name);
    if (unlinkat(directory, name.c_str(), 0) == 0) update.done();
  }
}

bool recover_transaction(std::string_view dos_directory) {
  // An image's changes are whole or not at all through its sector journal.
  Location at = locate(dos_directory);
  if (at.image) return true;
  HostPath host = std::move(at.host);
  if (host.status != PathStatus::ok || host.is_null_device) return true;
  const int directory = confined::open_directory(host);
  if (directory < 0) return true;
  const std::string host_directory =
      host.path.empty() || host.path.ends_with('/') ? host.path : host.path + "/";
  const int fd = openat(directory, kUndoRecordName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const bool none = errno == ENOENT || errno == ENOTDIR;
    // A link or another non-file under the record's name is never followed.
    if (!none) renameat(directory, kUndoRecordName, directory, kBadUndoRecordName);
    remove_scratch_files(directory, host_directory);
    close(directory);
    return true;
  }
  std::string text;
  struct stat status {};
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size < 65536) {
    text.resize(static_cast<std::size_t>(status.st_size));
    text.resize(static_cast<std::size_t>(std::max<ssize_t>(read(fd, text.data(), text.size()), 0)));
  }
  close(fd);
  // The renames below show in the directory's times: its remembered listing
  // is read again.
  if (!whole_undo_record(text)) {
    // Cut off while it was written: no change was placed, and nothing in
    // it is acted on.
    const bool removed = unlinkat(directory, kUndoRecordName, 0) == 0;
    if (removed) {
      fsync(directory);
      remove_scratch_files(directory, host_directory);
    }
    close(directory);
    return removed;
  }
  const std::optional<std::vector<UndoLine>> lines = parse_undo_record(text);
  if (!lines) {
    // Kept aside, and the scratch files it might have named kept as well.
    renameat(directory, kUndoRecordName, directory, kBadUndoRecordName);
    fsync(directory);
    close(directory);
    return true;
  }
  bool recovered = true;
  for (auto line = lines->rbegin(); line != lines->rend() && recovered; ++line)
    recovered = take_back_line(directory, *line);
  recovered = recovered && (fsync(directory) == 0 || errno == EINVAL) &&
              unlinkat(directory, kUndoRecordName, 0) == 0;
  if (recovered) {
    fsync(directory);
    remove_scratch_files(directory, host_directory);
  }
  close(directory);
  return recovered;
}

}  // namespace platform
