// Whole-file replacement of one file, as a transaction of that file alone
// (platform/transaction.h): the new contents go to a scratch file (a valid
// DOS 8.3 name) in the target's directory, which is committed to the disk,
// then put in the target's place, and the directory is committed. Until then
// the target is untouched; on any failure the scratch file is removed and the
// target keeps its old bytes.
//
// Rules (those of the transaction):
// - A target that is a symbolic link, a directory or anything but a regular
//   file is refused before anything is written, as is one whose path leads
//   through a link outside its drive, one that another process holds open,
//   and one whose owner the new file could not be given.
// - Access::owner_only: the result is 0600, also when the old file was wider.
//   Otherwise the new file has the old file's permission bits and owner, or
//   for a new file 0666 less the umask (and, as root, its directory's owner).
// - last_save_problem() (platform/file.h) says why a save did not happen.
//
//   auto save = platform::SafeSave::begin("A:\\BBS\\KZ.BIN", platform::Access::owner_only);
//   if (!save || save->file().write(bytes, n) != n || !save->commit()) ... old file intact
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/transaction.h"

namespace platform {

class SafeSave {
 public:
  // `run`: a maintenance run's transaction, which the save is a part of
  // (platform/transaction.h).
  static std::unique_ptr<SafeSave> begin(std::string_view dos_path, Access access = Access::normal,
                                         Holders holders = Holders::refuse,
                                         Transaction* run = nullptr);
  ~SafeSave() = default;  // not committed: the scratch file is removed
  SafeSave(const SafeSave&) = delete;
  SafeSave& operator=(const SafeSave&) = delete;

  // The scratch file, open for reading and writing, empty at first.
  File& file() { return *file_; }
  // Puts the scratch file in the target's place (see the transaction's
  // commit). False: the target untouched, the scratch file removed. Once only.
  bool commit() { return transaction_->commit(); }

 private:
  explicit SafeSave(Transaction* run)
      : transaction_(run != nullptr ? std::make_unique<Transaction>(*run)
                                    : std::make_unique<Transaction>()) {}
  std::unique_ptr<Transaction> transaction_;
  File* file_ = nullptr;
};

bool save_whole_file(std::string_view dos_path, std::span<const std::uint8_t> bytes,
                     Access access = Access::normal, Holders holders = Holders::refuse);

// Renames `from` over `to`, replacing it in one step, and commits the
// directories (or hands them and the file to the transaction `run` that
// does): for putting back a kept copy. Both must be regular files (`to` may
// be missing), in directories reached beneath their drives' roots.
bool replace_file(std::string_view from, std::string_view to, Transaction* run = nullptr);

enum class Keep {
  link_when_possible,  // a hard link, else a copy: `from` must afterwards only be
                       // replaced whole (SafeSave, replace_file), never changed in place
  copy,                // always a copy of the bytes
};
// Keeps the bytes of regular file `from` under the new name `to` (which must
// not exist) with its owner, permissions and modification time, committed to
// the disk with its directory (or by the transaction `run`, which they are
// handed to).
bool keep_copy(std::string_view from, std::string_view to, Keep keep = Keep::link_when_possible,
               Transaction* run = nullptr);

}  // namespace platform
