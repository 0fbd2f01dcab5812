// A file stream shared by nested users through a use count: the first open
// opens the file, the last close closes it. Board records carry one for their
// header file (and message boards one for their text file). A stream is not
// part of a record's value: copying a record gives a closed stream.
#pragma once

#include <memory>
#include <string_view>

#include "platform/file.h"

namespace store {

class SharedStream {
 public:
  SharedStream() = default;
  SharedStream(const SharedStream&) {}
  SharedStream& operator=(const SharedStream&) { return *this; }

  // When no stream is open, opens `path` with `intent`; on success the use
  // count grows by one.
  platform::File* open(std::string_view path, platform::Intent intent);
  // Shrinks the use count, never below 0, and at 0 commits what was written
  // and closes the stream.
  void close();

  platform::File* file() const { return file_.get(); }
  int use_count() const { return use_count_; }

  // Off for a maintenance run, whose transaction makes the file durable once
  // at its end instead of at every close.
  void set_commit_on_close(bool commit) { commit_on_close_ = commit; }

 private:
  std::unique_ptr<platform::File> file_;
  int use_count_ = 0;
  bool commit_on_close_ = true;
};

}  // namespace store
