// The text field: one line of Shift-JIS text edited in a small green window,
// read through DOS console input (so that the input method's converted text
// arrives), with the shared text history on UP and DOWN. The number fields
// are built on it.
//
// Keys of the edit loop: RET accepts, ESC cancels, LEFT/RIGHT move by a
// character, DEL deletes at the cursor, BS before it, UP/DOWN step through the
// history; any other character is inserted at the cursor, the text is cut to
// N bytes without leaving half a double-byte character.
//
//   toolkit::TextField field(tk, 32, "ボード名");
//   field.set_position(20, 10);
//   if (field.edit_text(current_name) == 1 && !field.text().empty()) ...
//   int speed = toolkit::TextField(tk, 3, "").edit_number(-1);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/list_window.h"

namespace toolkit {

class TextField : public ListWindow {
 public:
  // N is the number of bytes the field holds (1-255), also its width. A
  // masked field shows one '*' per byte and keeps out of the history.
  TextField(Toolkit& toolkit, int maximum_length, std::string_view title, bool masked = false);
  ~TextField() override;

  // 1 when accepted, 0 when cancelled; text() then holds the entry (empty
  // after cancel). The window is opened for the edit and closed afterwards.
  int edit_text(std::optional<std::string_view> initial = std::nullopt);
  // The number entered, or -1 when cancelled, not a number, or outside the
  // 16-bit range. An initial value of -1 starts empty.
  int edit_number(int initial);
  // The same with 32-bit values.
  std::int32_t edit_long_number(std::int32_t initial);

  const std::string& text() const { return text_; }
  int maximum_length() const { return maximum_length_; }
  bool masked() const { return masked_; }

 private:
  void show(std::string_view buffer);

  int maximum_length_;
  bool masked_;
  std::string text_;
};

}  // namespace toolkit
