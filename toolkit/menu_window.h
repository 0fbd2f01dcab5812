// The menu window: a list window with the two run loops through which the
// operator moves with the navigation key sets and chooses an item.
#pragma once

#include <string>

#include "toolkit/list_window.h"

namespace toolkit {

// A list window with the two run loops.
class MenuWindow : public ListWindow {
 public:
  using ListWindow::ListWindow;

  // Shows the window with the current item highlighted and reads keys: the
  // cancel keys return -1, the select keys the current item's number, the
  // navigation keys move. The window stays on the screen.
  int run_for_item_number();
  // The same, returning the chosen item's text (at most 255 bytes), or ""
  // after cancel.
  const std::string& run_for_text();

 private:
  std::string result_;
};

}  // namespace toolkit
