// Screen text as the tests compare it: Shift-JIS bytes (what the program's own
// literals are), printed as UTF-8 when a comparison fails.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "platform/console_screen.h"
#include "platform/encoding.h"

namespace toolkit_testing {

struct ScreenText {
  std::string sjis;
  friend bool operator==(const ScreenText&, const ScreenText&) = default;
  friend std::ostream& operator<<(std::ostream& out, const ScreenText& text) {
    return out << '"' << platform::sjis_to_utf8(text.sjis) << '"';
  }
};

// "あい"_sjis: an expected screen text.
inline ScreenText operator""_sjis(const char* text, std::size_t size) {
  return {std::string(text, size)};
}

// Columns from..to (1-based, inclusive) of a screen row.
inline ScreenText screen_row(const platform::Screen& screen, int row, int from = 1,
                             int to = platform::Screen::columns) {
  return {screen.row_text(row).substr(from - 1, to - from + 1)};
}

}  // namespace toolkit_testing
