// Whole-file replacement that never cuts the old file: the new contents go to a
// scratch file (a valid DOS 8.3 name) in the target's directory, which is
// committed to the disk, then renamed over the target, and the directory is
// committed. Until the rename the target is untouched; on any failure the
// scratch file is removed and the target keeps its old bytes (a failed
// directory commit puts the old file back).
//
// Rules:
// - A target that is a symbolic link, a directory or anything but a regular
//   file is refused before anything is written, as is one whose path leads
//   through a link outside its drive, and one that another process holds open.
// - Access::owner_only: the result is 0600, also when the old file was wider.
//   Otherwise the new file has the old file's permission bits (and owner, where
//   the system allows), or for a new file 0666 less the umask.
// - last_save_problem() (platform/file.h) says why a save did not happen.
//
//   auto save = platform::SafeSave::begin("A:\\BBS\\KZ.BIN", platform::Access::owner_only);
//   if (!save || save->file().write(bytes, n) != n || !save->commit()) ... old file intact
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace platform {

// Whether another process that holds the old file open refuses the save. The
// look through /proc costs milliseconds: a run that checked its files before
// it began, and then saves many of them, ignores holders per save.
enum class Holders { refuse, ignore };

class SafeSave {
 public:
  static std::unique_ptr<SafeSave> begin(std::string_view dos_path, Access access = Access::normal,
                                         Holders holders = Holders::refuse);
  ~SafeSave();  // not committed: the scratch file is removed
  SafeSave(const SafeSave&) = delete;
  SafeSave& operator=(const SafeSave&) = delete;

  // The scratch file, open for reading and writing, empty at first.
  File& file() { return *file_; }
  // Commits the scratch file, renames it over the target and commits the
  // directory. False: the target untouched, the scratch file removed. Once
  // only. While a SaveGroup lives (and no CommitBatch), the save joins it
  // instead and the group's commit says whether it was made.
  bool commit();

 private:
  friend class SaveGroup;
  SafeSave() = default;
  void abandon();
  void take_over(SafeSave& other);
  // The steps of a commit; each failure is reported and removes the scratch.
  bool commit_scratch();
  bool put_in_place();
  void put_back();  // after put_in_place: the target as it was
  void remove_old_bytes();

  std::string dos_path_;
  std::unique_ptr<File> file_;
  int directory_ = -1;  // the target's directory
  std::string directory_host_;
  std::string target_name_;
  std::string scratch_name_;
  bool target_exists_ = false;
  bool exchanged_ = false;  // the old bytes are under the scratch name
  bool null_device_ = false;
  bool done_ = false;
};

// Saves of files that belong together, such as a board tree's record and
// chain files, committed at once: every scratch file is committed, then each
// takes its target's place, then each directory is committed once. A failure
// at any step leaves every target as it was (a file that was not there is
// taken away again), and last_save_problem() names the file. Without a call
// to commit(), the destructor commits what has joined.
//
//   platform::SaveGroup group;
//   ... saves ...
//   if (!group.commit()) ... none of them was made
class SaveGroup {
 public:
  SaveGroup();
  ~SaveGroup();
  SaveGroup(const SaveGroup&) = delete;
  SaveGroup& operator=(const SaveGroup&) = delete;

  bool commit();
  static SaveGroup* active();

 private:
  friend class SafeSave;
  std::vector<std::unique_ptr<SafeSave>> members_;
};

// Saves and kept copies made while one lives leave their commit to the disk
// to it: for a run whose journal already gives every file back after a crash,
// so that what it wrote is committed once, before the journal says the run
// finished, instead of twice per file. Each save still replaces its target in
// one rename and leaves it intact on a failure; only its durability waits for
// commit(). One at a time; saves outside a batch commit as always.
//
//   platform::CommitBatch batch;
//   ... saves ...
//   if (!batch.commit()) ... not surely on the disk: do not mark the run finished
class CommitBatch {
 public:
  CommitBatch();
  ~CommitBatch();  // not committed: commits all the same, whatever it gives
  CommitBatch(const CommitBatch&) = delete;
  CommitBatch& operator=(const CommitBatch&) = delete;

  // Writes through everything saved in the batch and the directories it
  // changed; later saves commit on their own again. Once only.
  bool commit();

  // The batch that saves join now, or null.
  static CommitBatch* active();
  // A descriptor of a file or directory to commit at the end (taken over).
  void defer(int fd);

 private:
  struct Pending {
    int fd;
    dev_t device;
    ino_t inode;
  };
  bool commit_pending();
  std::vector<Pending> pending_;
  bool failed_ = false;  // a commit on the way failed
  bool done_ = false;
};

bool save_whole_file(std::string_view dos_path, std::span<const std::uint8_t> bytes,
                     Access access = Access::normal, Holders holders = Holders::refuse);

// Renames `from` over `to`, replacing it in one step, and commits the
// directory: for putting back a kept copy. Both must be regular files (`to`
// may be missing), in directories reached beneath their drives' roots.
bool replace_file(std::string_view from, std::string_view to);

enum class Keep {
  link_when_possible,  // a hard link, else a copy: `from` must afterwards only be
                       // replaced whole (SafeSave, replace_file), never changed in place
  copy,                // always a copy of the bytes
};
// Keeps the bytes of regular file `from` under the new name `to` (which must
// not exist) with its permissions and modification time, committed to the
// disk with its directory.
bool keep_copy(std::string_view from, std::string_view to, Keep keep = Keep::link_when_possible);

}  // namespace platform
