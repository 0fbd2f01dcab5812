// A toolkit on the test backend: a 25-row screen (R = 24), a fixed clock, the
// setup program's key sets, and helpers that script keys by their key names
// and read screen rows as UTF-8.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "platform/console_device.h"
#include "platform/console_test_backend.h"
#include "screen_text.h"
#include "toolkit/key_names.h"
#include "toolkit/toolkit.h"

namespace toolkit_testing {

class ToolkitTest : public ::testing::Test {
 protected:
  explicit ToolkitTest(int rows = 25) {
    auto backend = std::make_unique<platform::TestBackend>(rows);
    backend_ = backend.get();
    console_ = std::make_unique<platform::Console>(std::move(backend));
    toolkit_ = std::make_unique<toolkit::Toolkit>(*console_, [this] { return now_; });
    toolkit_->start_up();
  }

  // Queues the keys of a key-name text ("[DOWN] [DOWN] \\[F05] Y").
  void keys(std::string_view names) {
    const toolkit::KeyNameResult parsed = toolkit::parse_key_names(names);
    ASSERT_TRUE(parsed.ok) << names;
    for (toolkit::KeyCode code : parsed.codes) {
      // The keyboard reports SHIFT or CTRL function keys in their own ranges.
      std::uint8_t number = code >> 8;
      const std::uint8_t bits = code & 0xFF;
      if (number >= platform::key::f1 && (bits & toolkit::ctrl_bit))
        number = static_cast<std::uint8_t>(number + 0x30);
      else if (number >= platform::key::f1 && (bits & toolkit::shift_bit))
        number = static_cast<std::uint8_t>(number + 0x20);
      backend_->push_key(number, bits);
    }
  }
  // Queues typed text, one key event per character.
  void type(std::string_view sjis) { backend_->push_text(sjis); }

  // Columns from..to (1-based, inclusive) of a screen row.
  ScreenText row(int r, int from = 1, int to = platform::Screen::columns) const {
    return screen_row(console_->screen(), r, from, to);
  }
  // The whole screen as UTF-8, for failure messages.
  std::string dump() const {
    std::string text = "\n";
    for (int r = 1; r <= console_->screen().rows(); ++r)
      text += platform::row_utf8(console_->screen(), r) + "\n";
    return text;
  }
  platform::Cell cell(int column, int r) const { return console_->screen().cell(column, r); }
  platform::Screen& screen() { return console_->screen(); }
  // Fills the work area with a pattern of letters, so that tests can see what
  // a window covered and gave back.
  void fill_screen();

  std::time_t now_ = 837464709;  // 96/07/15 21:05:09 UTC
  platform::TestBackend* backend_ = nullptr;
  std::unique_ptr<platform::Console> console_;
  std::unique_ptr<toolkit::Toolkit> toolkit_;
};

inline void ToolkitTest::fill_screen() {
  platform::Screen& s = console_->screen();
  s.select_region(1, 1, platform::Screen::columns, s.rows());
  s.set_attribute(7);
  for (int r = 1; r < s.rows(); ++r) {
    s.place_cursor(1, r);
    std::string line;
    for (int c = 0; c < platform::Screen::columns; ++c)
      line += static_cast<char>('a' + (r + c) % 26);
    s.write(line);
  }
}

}  // namespace toolkit_testing
