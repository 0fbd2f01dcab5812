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
  int pid = 0;
  std::string program;  // the process's name, as /proc/<pid>/comm gives it
  std::string path;     // the DOS path as given
};

// The first other process found holding one of the files open (missing files
// are skipped), or nothing.
std::optional<FileHolder> find_other_holder(const std::vector<std::string>& dos_paths);

struct HeldFile;

// While one lives, every look for other holders (find_other_holder, and the
// saves' look at their targets) answers from one walk of /proc, made when it
// was created: a program that checks its files once before it changes them
// pays for the walk once, not per file. A process that opens one of the files
// later goes unseen, as it would after a check at the start. Nested ones
// answer from the innermost.
class OpenFilesSnapshot {
 public:
  OpenFilesSnapshot();
  ~OpenFilesSnapshot();
  OpenFilesSnapshot(const OpenFilesSnapshot&) = delete;
  OpenFilesSnapshot& operator=(const OpenFilesSnapshot&) = delete;

 private:
  std::unique_ptr<std::vector<HeldFile>> files_;
  const std::vector<HeldFile>* outer_ = nullptr;
};

// The name of process `pid`, or "" when it cannot be read.
std::string program_name(int pid);

namespace detail {
struct FileIdentity {
  dev_t device;
  ino_t inode;
};
// The first other process holding one of `files` open: its pid and the index
// of the file.
struct Holding {
  int pid;
  std::size_t index;
};
std::optional<Holding> find_holding(const std::vector<FileIdentity>& files);
}  // namespace detail

}  // namespace platform
