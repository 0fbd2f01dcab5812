// One change of files, made whole or not at all: a save of one file or of
// several that belong together (a board tree's record and chain files), or
// the durability of a maintenance run.
//
// States, in this order (a transaction only ever moves down):
//
//   OPEN       Changes are staged. A whole-file replacement (a new file
//              included) is written to a scratch file "~KZnnnnn.$$$" in its
//              target's directory; a removal and a rename are only recorded.
//              Every target is untouched. A refusal (link, not a regular
//              file, held open by another process, an owner that cannot be
//              kept) or a failed write makes the transaction FAILED.
//   DURABLE    commit(): every scratch file written through to the disk.
//   LOGGED     With more than one change: the undo record "~KZTRANS.$$$" in
//              the first target's directory, made durable. From here a stop
//              (the process killed, the power lost) is taken back by
//              recover_transaction() at the next start. The record names
//              the changes of its own directory only (every save of several
//              files is in one directory); a failure takes back changes in
//              any directory.
//   PLACED     The changes applied in the order they were staged: a
//              replacement exchanges the scratch with its target (the old
//              bytes stay under the scratch name), a new file is renamed in
//              (never over anything), a removal renames the target to a
//              scratch name, a rename renames (never over anything). A
//              failure takes every applied change back: FAILED.
//   SYNCED     Each directory that a change touched made durable, once. A
//              failure takes every change back: FAILED.
//   COMMITTED  The undo record removed (its directory made durable): the
//              commit point. Then the old bytes under scratch names removed.
//   FAILED     Every scratch file removed and every applied change taken
//              back: each target byte for byte as before. result() names the
//              file and why.
//
// On an image drive (platform/image_drive.h) the same steps run in the
// volume's memory: a scratch file in the target's directory, the changes
// applied there at the commit, and then the whole volume written through its
// sector journal, which is the commit point; a failure leaves the image as it
// was. A part applies its changes in memory and leaves the writing to the
// run's commit.
//
// A transaction destroyed before commit() (an early return, an exception, a
// refused file) is FAILED: nothing has changed.
//
// Only the transaction's own files and directories are made durable, never
// the whole file system.
//
// Owners and modes: a replaced file keeps its owner, group and permission
// bits (Access::owner_only: 0600). A new file takes the permissions 0666 less
// the umask (0600 for a secret) and, when the program runs as root, the owner
// and group of its directory. A file whose owner or group the running user
// cannot give the new file is refused before anything is written
// (FileProblem::owner_not_kept, naming the owner).
//
// A maintenance run, whose journal already holds everything it needs to put
// the run's files back, makes its changes one by one as parts of its own
// transaction: a part (Transaction(run)) is placed at its commit without
// being written through, so that the run reads what it wrote, and hands its
// files and directories to the run's transaction; files the run changed by
// other means (renames, removals, records written in place) are named with
// adopt(). The run's commit() then writes through exactly those files and
// directories. A part that is committed is the run's journal's to take back.
//
//   platform::Transaction transaction;
//   transaction.save("MBOARD.BIN", records);
//   transaction.save("MCHAIN.BIN", chain);
//   if (!transaction.commit()) show(transaction.result());   // both as they were
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file.h"

namespace platform {

class ImageDrive;
namespace image {
struct Place;
}

// Whether another process that holds the old file open refuses the save. The
// look through /proc costs milliseconds: a run that checked its files before
// it began, and then saves many of them, ignores holders per save.
enum class Holders { refuse, ignore };

class Transaction {
 public:
  Transaction();
  // A part of the transaction `run`, which makes it durable (see above).
  explicit Transaction(Transaction& run);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // A whole-file replacement of `dos_path` (created when missing): the
  // scratch file to write, empty and open for reading and writing, owned by
  // the transaction; null when refused or failed (result() says why).
  File* replace(std::string_view dos_path, Access access = Access::normal,
                Holders holders = Holders::refuse);
  // replace() with these bytes.
  bool save(std::string_view dos_path, std::span<const std::uint8_t> bytes,
            Access access = Access::normal, Holders holders = Holders::refuse);
  // The regular file `dos_path` goes at the commit (missing: nothing to do).
  bool remove(std::string_view dos_path);
  // Regular file `from` takes the name `to`, which must not exist, at the
  // commit; both in directories on their drives.
  bool rename(std::string_view from, std::string_view to);
  // A file (or the name of one removed) that the run changed by other means;
  // the commit writes it and its directory through. A file only renamed or
  // removed has no bytes of the run's: its directory alone.
  enum class Contents { written, unchanged };
  void adopt(std::string_view dos_path, Contents contents = Contents::written);
  // An open file or directory that the run wrote, taken over: the commit
  // writes it through.
  void adopt(int descriptor);

  // Puts every staged change in place, durably; false (result() names the
  // file) with every target as it was. Once only.
  bool commit();

  bool failed() const { return !result_.ok(); }
  const FileResult& result() const { return result_; }

  struct Change;
  struct ImageChange;

 private:
  File* replace_on_image(std::string_view dos_path, const image::Place& place);
  bool remove_on_image(std::string_view dos_path, const image::Place& place);
  bool rename_on_image(std::string_view from, std::string_view to);
  bool uses_image(ImageDrive* drive, std::string_view dos_path);
  bool commit_on_image();
  bool place_on_image();
  void discard_on_image();

  bool fail_with_last_problem();
  bool fail(FileProblem problem, std::string_view dos_path, int error);
  bool write_through_scratch_files();
  bool place(std::size_t count, std::size_t& placed);
  bool commit_directories();
  void take_back(std::size_t placed);
  void discard_staged();
  bool commit_part();
  bool write_through_adopted();
  // Without directories: the files only; the directories stay adopted.
  bool write_through_descriptors(bool with_directories = true);
  bool write_undo_record();
  void remove_undo_record();
  void remove_old_bytes();

  Transaction* run_ = nullptr;  // of a part
  std::vector<std::unique_ptr<Change>> changes_;
  std::vector<int> adopted_descriptors_;
  std::vector<std::pair<dev_t, ino_t>> adopted_directories_;  // among them
  struct Adopted {
    std::string path;
    Contents contents;
  };
  std::vector<Adopted> adopted_;
  FileResult result_;
  int undo_directory_ = -1;  // where the undo record is, while it is
  std::vector<std::unique_ptr<ImageChange>> image_changes_;
  ImageDrive* image_ = nullptr;  // the image drive that the transaction changes
  bool done_ = false;
};

// Takes back a commit that was cut off in the directory `dos_directory` (a
// stop between LOGGED and COMMITTED): every file there as before that
// commit. Called at each program's start, before anything else touches the
// directory. An undo record cut off while it was written (no end line)
// means nothing was placed: it goes. One whose checksum fails or that names
// anything but plain names of its own directory is never acted on: it is
// kept aside as "~KZTRANS.BAD", and so are the files there. Otherwise the
// scratch files of cut-off saves there are removed.
// False when a record was found and could not be taken back (the record and
// the scratch files then stay).
bool recover_transaction(std::string_view dos_directory);

// "~KZ12345.$$$": a scratch name of the save service (for leftovers).
bool is_scratch_name(std::string_view name);

}  // namespace platform
