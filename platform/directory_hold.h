// Holding a directory: for as long as the hold lives, the program takes itself
// to be the only writer of the directory, so that the names in it are read
// once and every path in it resolves from that listing, and the files in it are
// opened, renamed and looked at relative to one open descriptor of the
// directory instead of from the drive's root each time. The file layer's own
// creates, renames and removes edit the listing; a change from outside is not
// seen until the hold ends.
//
// Only for a run that has made sure nothing else writes there: the
// maintenance runs hold the home's lock and refuse to start while another
// process has one of their files open.
//
//   platform::DirectoryHold hold("A:\\FILE\\FILE002");
//   ... renames, opens and looks in A:\FILE\FILE002 ...
#pragma once

#include <string>
#include <string_view>

namespace platform {

class DirectoryHold {
 public:
  // Nothing is held when the directory cannot be opened beneath its drive's
  // root or read, or when it is held already; paths in it then resolve as
  // always.
  explicit DirectoryHold(std::string_view dos_directory);
  DirectoryHold(const DirectoryHold&) = delete;
  DirectoryHold& operator=(const DirectoryHold&) = delete;
  ~DirectoryHold();

  bool held() const { return !key_.empty(); }

 private:
  std::string key_;
};

}  // namespace platform
