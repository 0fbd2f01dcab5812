/*
 * Offers the drives found by opening NUL devices and returns a letter whose device has just
 * opened. The last drive index and the letter key sets are kept in the shared Toolkit, so a later
 * chooser can reuse them. The choice loop reads one key per pass and treats it as cancel, a choice
 * or a cursor move.
 */
#include "toolkit/drive_chooser.h"

#include <string>

#include "platform/dos_path.h"
#include "platform/file.h"
#include "store/format.h"
#include "toolkit/message_window.h"

namespace toolkit {

namespace {

constexpr int drive_letters = 26;

std::string null_device(char letter) {
  return store::format("%c:\\NUL", letter);
}

bool drive_answers(char letter) {
  std::unique_ptr<platform::File> file =
      platform::File::open(null_device(letter), platform::Intent::read);
  if (!file) return false;
  file->close();
  return true;
}

}  // namespace

int probe_drives() {
  int last = -1;
  for (int drive = 0; drive < drive_letters; ++drive) {
    // Cleared before each open, because a flag left by one drive would make later letters count as
    // present.
    platform::drive_not_ready = false;
    if (drive_answers(static_cast<char>('A' + drive)) || platform::drive_not_ready)
      last = drive;
    else
      break;
  }
  return last;
}

DriveChooser::DriveChooser(Toolkit& toolkit) : MenuWindow(toolkit) {
  std::vector<KeySet>& letter_keys = toolkit.drive_letter_keys();
  letter_keys.resize(drive_letters);
  // The key sets belong to the toolkit and may be filled already; add_names skips codes a set
  // holds, so a second chooser adds nothing.
  for (int drive = 0; drive < drive_letters; ++drive)
    letter_keys[drive].add_names(std::string(1, static_cast<char>('A' + drive)));
  reset();
  if (toolkit.last_drive() == -1) toolkit.set_last_drive(probe_drives());
}

int DriveChooser::choose() {
  clear_items_keeping_position();
  for (int drive = 0; drive <= toolkit().last_drive(); ++drive)
    add_item(store::format(" < %c > ", 'A' + drive));
  redraw_highlight();
  const std::vector<KeySet>& letter_keys = toolkit().drive_letter_keys();
  for (;;) {
    toolkit().read_key();
    NamedKeySets& keys = toolkit().keys();
    if (keys.cancel.matches()) {
      close();
      return none;
    }
    char candidate = 0;
    if (keys.select.matches()) {
      // In " < A > " the letter is at index 3; the size test also covers an empty list.
      if (current_text().size() < 4) continue;
      candidate = current_text()[3];
    } else {
      for (int drive = 0; drive < drive_letters; ++drive)
        if (letter_keys[drive].matches()) candidate = static_cast<char>('A' + drive);
      if (candidate == 0) {
        navigate();
        continue;
      }
    }
    if (drive_answers(candidate)) {
      close();
      return candidate;
    }
    show_error(toolkit(), "このドライブにはアクセスできません");
  }
}

}  // namespace toolkit
