// Message windows: a yellow-framed list window whose lines are drawn left
// aligned, centred or right aligned, with the two ready-made message boxes.
//
//   toolkit::MessageWindow box(tk);
//   toolkit::notice_box(box, "セーブしました");      // shows, waits for a key, closes
//   toolkit::show_error(tk, "このドライブにはアクセスできません");
#pragma once

#include <string_view>

#include "toolkit/list_window.h"

namespace toolkit {

enum class Alignment { left = 0, centred = 1, right = 2 };

class MessageWindow : public ListWindow {
 public:
  explicit MessageWindow(Toolkit& toolkit, std::string_view title = {});

  void set_alignment(Alignment alignment) { alignment_ = alignment; }
  Alignment alignment() const { return alignment_; }
  // Adds " " + text + " ".
  void add_line(std::string_view text);
  // Centres the window on the work area and draws it.
  void show_centred();
  // show_centred, reads one key of any kind, closes.
  void show_and_wait();

  // Draws the line aligned in the content width; a line wider than the window
  // is cut there.
  void draw_line() override;

 private:
  Alignment alignment_ = Alignment::left;
};

// The error box (red frame) and the notice box (yellow frame) on a window the
// caller supplies and destroys: one centred line, shown until a key is read.
void error_box(MessageWindow& window, std::string_view text);
void notice_box(MessageWindow& window, std::string_view text);
// The same on a window of their own.
void show_error(Toolkit& toolkit, std::string_view text);
void show_notice(Toolkit& toolkit, std::string_view text);

}  // namespace toolkit
