#include "store/shared_stream.h"

namespace store {

platform::File* SharedStream::open(std::string_view path, const char* mode,
                                   const char* fallback_mode) {
  if (use_count_ == 0 || !file_) {
    file_ = path.empty() ? nullptr : platform::File::open(path, mode);
    // The fallback creates a missing file; an existing file that merely failed
    // to open ("w+b" would empty it) is left alone.
    if (!file_ && fallback_mode && !path.empty() && !platform::modification_time(path))
      file_ = platform::File::open(path, fallback_mode);
  }
  if (!file_) return nullptr;
  ++use_count_;
  return file_.get();
}

void SharedStream::close() {
  if (use_count_ == 0) return;
  if (--use_count_ == 0) file_.reset();
}

}  // namespace store
