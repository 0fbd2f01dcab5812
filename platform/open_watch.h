// Opens of a run's files by other processes while the run changes them. The
// look for holders at a run's start sees who has a file open then; a process
// that opens one afterwards (the host started in an emulator, an editor) would
// read files half changed, or change them under the run. The kernel reports
// every open in the watched directories (fanotify); the run asks, before it
// commits, whether another process opened one of its files since it began.
//
//   platform::OpenWatch watch;
//   watch.watch("A:\\MESS\\NEWS\\MTEXT.DAT");
//   ... the run ...
//   if (auto opener = watch.other_opener()) ... opener->pid, ->program, ->path
//
// Where the kernel grants no watch (no fanotify, too few rights) the watch is
// inactive and answers nothing, as the look at the start is all there was.
// Files on an image drive are not watched: the image itself is locked and
// refused while another process holds it.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/open_files.h"

namespace platform {

class OpenWatch {
 public:
  OpenWatch();
  ~OpenWatch();
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;

  // Watches every open of the file that `dos_path` names from now on, as it
  // is named: a file made under that name later counts too.
  void watch(const std::string& dos_path);
  // The first process other than this one that opened a watched file since
  // it was watched (pid 0 when the kernel does not name it), or nothing.
  std::optional<FileHolder> other_opener();
  // Stops watching after the last question: other_opener() keeps its
  // answer. The kernel lets go of the watches in the background (it waits
  // for every reader of them to finish, milliseconds), so that the close at
  // the end, once the run has committed, does not wait for it.
  void stop();
  bool active() const { return queue_ >= 0; }

 private:
  struct Directory {
    std::string handle;  // the kernel's handle of the directory, as events carry it
    std::vector<std::pair<std::string, std::string>> files;  // host name, DOS path
  };
  const std::string* dos_path_of(const std::string& handle, const std::string& name) const;

  int queue_ = -1;
  std::unordered_map<std::string, Directory> directories_;  // by host path
  std::optional<FileHolder> opener_;
};

}  // namespace platform
