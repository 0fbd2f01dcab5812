#include "store/shared_stream.h"

namespace store {

platform::File* SharedStream::open(std::string_view path, platform::Intent intent) {
  if (use_count_ == 0 || !file_) {
    file_ = path.empty() ? nullptr : platform::File::open(path, intent);
  }
  if (!file_) return nullptr;
  ++use_count_;
  return file_.get();
}

void SharedStream::close() {
  if (use_count_ == 0) return;
  if (--use_count_ > 0) return;
  if (file_ && file_->written()) {
    if (commit_on_close_)
      file_->commit();
    else
      file_->flush();
  }
  file_.reset();
}

}  // namespace store
