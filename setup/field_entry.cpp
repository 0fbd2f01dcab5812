/*
 * Wraps the toolkit's text field for a single entry and turns its result codes into an optional,
 * so callers need only test whether a value came back. The field is a local object, so it is gone
 * when the caller goes on.
 */
#include "setup/field_entry.h"

#include "toolkit/text_field.h"

namespace setup {

std::optional<std::string> enter_text(toolkit::Toolkit& toolkit, int columns, int x, int y,
                                      std::optional<std::string_view> initial, bool masked) {
  toolkit::TextField field(toolkit, columns, "", masked);
  field.set_position(x, y);
  // Only a result of 1 counts as accepted; an accepted but empty text is dropped as well.
  if (field.edit_text(initial) != 1 || field.text().empty()) return std::nullopt;
  return field.text();
}

std::optional<NumberEntry> enter_number(toolkit::Toolkit& toolkit, int columns, int x, int y,
                                        int initial) {
  toolkit::TextField field(toolkit, columns, "");
  field.set_position(x, y);
  const int value = field.edit_number(initial);
  if (value == -1) return std::nullopt;
  return NumberEntry{value, field.text()};
}

std::optional<std::int32_t> enter_long_number(toolkit::Toolkit& toolkit, int columns, int x, int y,
                                              std::int32_t initial) {
  toolkit::TextField field(toolkit, columns, "");
  field.set_position(x, y);
  const std::int32_t value = field.edit_long_number(initial);
  // -1 is the field's answer for no number, so -1 itself cannot be entered.
  if (value == -1) return std::nullopt;
  return value;
}

}  // namespace setup
