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

  // When no stream is open, opens `path` with `mode`, or, when the file does
  // not exist, creates it with `fallback_mode` (when given); on success the use
  // count grows by one.
  platform::File* open(std::string_view path, const char* mode, const char* fallback_mode);
  // Shrinks the use count, never below 0, and closes the stream at 0.
  void close();

  platform::File* file() const { return file_.get(); }
  int use_count() const { return use_count_; }

 private:
  std::unique_ptr<platform::File> file_;
  int use_count_ = 0;
};

}  // namespace store
