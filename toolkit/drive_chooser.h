// The drive chooser: a menu of the drives present (" < A > ", " < B > ", ...)
// that returns the letter the operator picks once the drive answers. A letter
// key chooses its drive directly, listed or not. The drives are probed once
// per run, by opening each drive's NUL device from A upward.
//
//   toolkit::DriveChooser chooser(tk);
//   chooser.set_position(40, 8);
//   int drive = chooser.choose();      // 'A'-'Z', or 255 for none
#pragma once

#include "toolkit/menu_window.h"

namespace toolkit {

class DriveChooser : public MenuWindow {
 public:
  static constexpr int none = 255;

  // Builds the drive-letter key sets, resets the window and probes the drives
  // unless a probe of this run found them already.
  explicit DriveChooser(Toolkit& toolkit);

  // The chosen letter, or 255 after cancel; the window is closed on return. A
  // drive whose NUL device does not open is refused with an error box and the
  // chooser stays.
  int choose();
};

// The probe: the index (0 for A) of the last drive before the first letter
// that neither opens its NUL device nor reports a drive without medium, or -1.
int probe_drives();

}  // namespace toolkit
