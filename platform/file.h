// Files named by DOS paths. Every file access of the programs goes through here:
// open with an intent, read, write, seek, commit to disk, and the directory
// operations rename and remove. No intent truncates a file: a whole file is
// replaced through platform/transaction.h.
//
//   auto file = platform::File::open("A:\\BBS\\KZ.BIN", platform::Intent::read);
//   if (file && file->read(buffer, 2048) == 2048) ...
//
// Every open refuses a target that is not a regular file (a symbolic link at the
// last component included, whatever it points to) and resolves the path beneath
// its drive's root, so that no link leads outside the drive (see
// platform/confined_path.h). The NUL device is the one exception.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct stat;

namespace platform {

struct ImageFile;

// Who may read a file that open creates. Files holding a password or user
// records are created owner-only; existing files keep their permissions.
enum class Access { normal, owner_only };

enum class Intent {
  read,                 // reading only
  update,               // reading and writing in place; never creates
  create_when_missing,  // as update, and an empty file is created when there is none
  append,               // reading anywhere, every write at the end; created when missing
};

// Why the last open, save, rename or remove of the file layer did not happen,
// for the programs' messages.
enum class FileProblem {
  none,
  missing,         // no such file or directory, or no such drive or medium
  link,            // the target is a symbolic link
  not_regular,     // the target is a directory, a device or another non-file
  outside_drive,   // a link on the way leads outside the drive's root
  held_open,       // another process has the target open (pid, program)
  owner_not_kept,  // the replacement could not be given the file's owner (owner)
  no_space,        // the disk (or the user's quota) is full
  no_permission,   // the system does not let this user write there
  failed,          // the system refused or the disk failed (errno)
};

// What an operation of the file layer or a transaction came to: nothing
// (ok), or what failed, on which file and why.
struct ProblemReport {
  FileProblem problem = FileProblem::none;
  std::string path;  // the DOS path as the caller named it
  int error = 0;     // errno, for failed
  int pid = 0;       // for held_open
  std::string program;
  std::string owner;  // for owner_not_kept: the file's owner, by name
  bool ok() const { return problem == FileProblem::none; }
};
using FileResult = ProblemReport;

const ProblemReport& last_save_problem();
// A refusal is a problem that no retry mends: link, not_regular,
// outside_drive, held_open, owner_not_kept.
bool is_refusal(FileProblem problem);

class File {
 public:
  // Returns null when the file cannot be opened (last_save_problem says why).
  static std::unique_ptr<File> open(std::string_view dos_path, Intent intent,
                                    Access access = Access::normal);
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  std::size_t read(void* buffer, std::size_t size);
  std::size_t write(const void* data, std::size_t size);
  int get();  // one byte, or EOF
  bool seek(long offset, int origin = SEEK_SET);
  long tell();
  long size();  // length in bytes, -1 on error; the position is unchanged
  bool eof() const;
  bool error() const;
  bool flush();
  // Copies the bytes of `source` from its position to its end to this file's
  // position, in large pieces (the kernel's copy where it has one), and leaves
  // both positions after them. `progress`, when given, has the source's
  // position before each piece. False when a piece could not be read or
  // written.
  bool copy_from(File& source, const std::function<void(long)>& progress = {});
  bool commit();                             // flush and write through to the disk, now
  bool close();                              // false when buffered data could not be written
  bool written() const { return written_; }  // write was called since the open

 private:
  friend class Transaction;
  friend class FolderDrive;
  friend struct ImageFileMaker;
  explicit File(std::FILE* stream, ImageFile* image = nullptr) : stream_(stream), image_(image) {}
  // A buffer of `size` bytes for the stream, given before its first read or
  // write, so that stdio need not ask the file's status to choose one.
  void give_buffer(std::size_t size);
  // copy_from where one side is on an image drive.
  bool copy_through_streams(File& source, const std::function<void(long)>& progress);
  std::FILE* stream_;
  bool written_ = false;
  std::unique_ptr<char[]> buffer_;  // outlives the stream: freed after its close
  ImageFile* image_;                // on an image drive: the stream's own, freed with it
};

// Renames like DOS: fails when the target exists, never replaces a file.
bool rename_file(std::string_view from, std::string_view to);
bool remove_file(std::string_view dos_path);
// Modification time in seconds since 1970, or nothing when the file is missing.
std::optional<std::int64_t> modification_time(std::string_view dos_path);
// Whether modification_time would find the file, answered from a held
// directory's listing where it can be (directory_hold.h).
bool file_present(std::string_view dos_path);
// Gives a file the date and time of another, as a DOS copy does.
bool set_modification_time(std::string_view dos_path, std::int64_t seconds);

struct HostPath;

namespace detail {
// The descriptor of `host` (the resolved `dos_path`) opened for `intent` with
// every refusal of File::open (reported the same way) and its status, or -1.
// Non-blocking still: the caller decides whether to clear that. Internal to
// platform/.
int open_resolved(std::string_view dos_path, const HostPath& host, Intent intent, Access access,
                  struct ::stat& status);
void report(FileProblem problem, std::string_view dos_path, int error = 0);
void report_holder(std::string_view dos_path, int pid, std::string program);
void report_owner(std::string_view dos_path, std::string owner);
// Whether the program runs as root (asked once: it never changes its user).
bool running_as_root();
// The problem that errno `error` of an open or rename means.
FileProblem problem_of(int error);
}  // namespace detail

}  // namespace platform
