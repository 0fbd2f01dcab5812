// The progress window: a message window with a ruler from 0 to 100 and a bar
// of up to 50 cells under it, for the long steps of the programs.
//
//   toolkit::ProgressWindow progress(tk);
//   progress.set_title("メッセージ移動");
//   progress.set_total(count);
//   progress.show_centred();
//   for (long i = 1; i <= count; ++i) { ...; progress.update(i); }
//   progress.close();
#pragma once

#include <cstdint>

#include "toolkit/message_window.h"

namespace toolkit {

class ProgressWindow : public MessageWindow {
 public:
  explicit ProgressWindow(Toolkit& toolkit);

  void set_total(std::int32_t total) { total_ = total; }
  std::int32_t total() const { return total_; }
  std::int32_t current() const { return current_; }
  // Bar length last drawn, -1 before the first.
  int last_count() const { return last_count_; }

  // Reports a step: redraws the bar when its length changes and shows it at
  // once (no key wait follows to bring it to the screen).
  void update(std::int32_t value);

 private:
  std::int32_t total_ = 0;
  std::int32_t current_ = 0;
  int last_count_ = -1;
};

}  // namespace toolkit
