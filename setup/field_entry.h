// The fields through which the settings screens take a value: a text field or
// a number field of a given width, opened at a given place with an empty title
// and closed again before the value comes back. A cancelled field, an empty
// text and an entry that is no number give nothing, so that no setting is ever
// cleared or changed by them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/toolkit.h"

namespace setup {

// The accepted text, or nothing when the field was cancelled or left empty.
// `initial` presets the field (none: it starts empty); a masked field echoes
// '*' and keeps out of the history.
std::optional<std::string> enter_text(toolkit::Toolkit& toolkit, int columns, int x, int y,
                                      std::optional<std::string_view> initial, bool masked = false);

struct NumberEntry {
  int value;
  std::string text;  // as typed, for the rules that look at it
};

// The number entered in a field preset with `initial` (-1: empty), or nothing
// when cancelled or not a number.
std::optional<NumberEntry> enter_number(toolkit::Toolkit& toolkit, int columns, int x, int y,
                                        int initial);
// The same with 32-bit values.
std::optional<std::int32_t> enter_long_number(toolkit::Toolkit& toolkit, int columns, int x, int y,
                                              std::int32_t initial);

}  // namespace setup
