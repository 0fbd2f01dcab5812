// Other processes of this machine that hold files open: the nearest a Linux
// tool gets to knowing that the host runs (in an emulator) or that an editor
// has a file open. Found by walking /proc/<pid>/fd of every process that this
// user may look at; this process itself never counts.
//
//   if (auto holder = platform::find_other_holder({"A:\\MESS\\MESS001\\MTEXT.DAT"}))
//     ... holder->pid, holder->program ("dosbox"), holder->path ...
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct FileHolder {
  int pid = 0;          // 0: a process this user cannot look into (the kernel says it is there)
  std::string program;  // the process's name, as /proc/<pid>/comm gives it
  std::string path;     // the DOS path as given
};

// The first other process found holding one of the files open (missing files
// are skipped), or nothing. A file the kernel vouches nobody has open (a write
// lease it grants) is not looked for in /proc; with none left, /proc is not
// walked at all.
std::optional<FileHolder> find_other_holder(const std::vector<std::string>& dos_paths);

struct HeldFile;

// While one lives, every look for other holders (find_other_holder, and the
// saves' look at their targets) answers from one walk of /proc, made when the
// first look needs it: a program that checks its files once before it changes
// them pays for the walk once, not per file. A process that opens one of the
// files after the walk goes unseen, as it would after a check at the start.
// Nested ones answer from the innermost.
class OpenFilesSnapshot {
 public:
  OpenFilesSnapshot();
  ~OpenFilesSnapshot();
  OpenFilesSnapshot(const OpenFilesSnapshot&) = delete;
  OpenFilesSnapshot& operator=(const OpenFilesSnapshot&) = delete;

 private:
  std::unique_ptr<std::vector<HeldFile>> files_;
  std::vector<HeldFile>* outer_ = nullptr;
  bool outer_walked_ = false;
};

// The name of process `pid`, or "" when it cannot be read.
std::string program_name(int pid);

namespace detail {
struct FileIdentity {
  dev_t device;
  ino_t inode;
  bool operator==(const FileIdentity&) const = default;
};
// The first other process holding one of `files` open: its pid and the index
// of the file.
struct Holding {
  int pid;
  std::size_t index;
};
std::optional<Holding> find_holding(const std::vector<FileIdentity>& files);

// True when the kernel vouches that nobody has file `name` of the open
// directory `directory` open: it grants a write lease on a file only then, and
// this asks for one and gives it back at once. False when someone has it open
// (this process too, through another descriptor) or the kernel cannot say (not
// the file's owner, leases off, a file system without them): the caller then
// looks through /proc. A few microseconds, where the walk takes milliseconds.
bool surely_not_open(int directory, const std::string& name);
// The kernel's word, from a write lease asked for and given back at once:
// not_open, open (by some process, this one through another descriptor
// included), or unknown (not the file's owner, leases off, a file system
// without them).
enum class LeaseAnswer { not_open, open, unknown };
LeaseAnswer lease_answer(int directory, const std::string& name);
// Whether the last look through /proc could look into every process.
bool saw_every_process();
bool this_process_holds(const FileIdentity& file);
// After a look through /proc that found no holder: whether another process
// that the look could not see (another user's) holds the file open all the
// same, as the lease the kernel will not grant says.
bool unseen_holder(int directory, const std::string& name, const FileIdentity& file);

// Whether a living snapshot has made its walk already, so that its answer
// costs nothing more.
bool snapshot_walked();
}  // namespace detail

}  // namespace platform
