/*
 * Runs a modal key loop over a list window: each pass waits in the toolkit's key reader, tests the
 * cancel and select sets, and leaves other keys to navigate().
 */
#include "toolkit/menu_window.h"

#include "toolkit/double_byte.h"

namespace toolkit {

namespace {
constexpr int result_capacity = 255;  // the 256-byte result buffer holds its NUL too
}

int MenuWindow::run_for_item_number() {
  redraw_highlight();
  for (;;) {
    toolkit().read_key();
    NamedKeySets& keys = toolkit().keys();
    // Cancel is tested first, so a key listed in both sets cancels.
    if (keys.cancel.matches()) return -1;
    if (keys.select.matches()) return item_number();
    navigate();
  }
}

const std::string& MenuWindow::run_for_text() {
  result_.clear();
  redraw_highlight();
  for (;;) {
    toolkit().read_key();
    NamedKeySets& keys = toolkit().keys();
    if (keys.cancel.matches()) return result_;
    if (keys.select.matches()) {
      result_ = std::string(fit_to_width(current_text(), result_capacity));
      return result_;
    }
    navigate();
  }
}

}  // namespace toolkit
