// The system settings editor: loads KZ.BIN into the system record (or makes a
// fresh record when it cannot), offers the twelve settings screens from a menu,
// and writes the record back when the operator says so on leaving.
//
//   setup::SystemEditor editor(tk, system);
//   editor.prepare();
//   editor.run();
#pragma once

#include "store/system_record.h"
#include "toolkit/menu_window.h"

namespace setup {

class SystemEditor : public toolkit::MenuWindow {
 public:
  SystemEditor(toolkit::Toolkit& toolkit, store::SystemRecord& system);

  // Resets the window, titles it and places it.
  void prepare();
  // Loads, edits and returns when the operator leaves. The record in memory
  // keeps the last edited values whether or not they were saved.
  void run();

 private:
  void load();
  void run_screen(int item);

  store::SystemRecord& system_;
};

}  // namespace setup
