// The setup program's editors on the test backend: a home directory A:\KZ in a
// temporary tree (drive A: is the tree, KZ_HOME and the current directory are
// its KZ folder), a 25-row screen, the setup program's key sets, and a backend
// that keeps what the screen showed each time a key was awaited, so that a
// test can look at a window that is gone by the end of the run.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_device.h"
#include "platform/console_test_backend.h"
#include "store/channel_record.h"
#include "store/system_record.h"
#include "support/temp_tree.h"
#include "toolkit/screen_text.h"
#include "toolkit/toolkit.h"

namespace setup_testing {

using toolkit_testing::ScreenText;
using toolkit_testing::operator""_sjis;

// The screen as shown while a key was awaited.
struct Snapshot {
  std::vector<std::string> rows;  // Shift-JIS, one byte per cell (row_text)
  std::vector<platform::Cell> cells;

  ScreenText row(int r, int from = 1, int to = platform::Screen::columns) const {
    return {rows.at(static_cast<std::size_t>(r - 1)).substr(from - 1, to - from + 1)};
  }
  platform::Cell cell(int column, int r) const {
    return cells.at(static_cast<std::size_t>((r - 1) * platform::Screen::columns + column - 1));
  }
  bool shows(std::string_view sjis) const;
  std::string utf8() const;
};

class RecordingBackend : public platform::TestBackend {
 public:
  using TestBackend::TestBackend;
  void render(platform::Screen& screen) override;
  // Starts counting consumed events from the script as it stands.
  void begin() { total_ = pending(); }
  // The screen when `consumed` events of the script had been read; the last
  // one shown before the next event.
  const Snapshot* at(std::size_t consumed) const;
  bool ever_showed(std::string_view sjis) const;

 private:
  std::size_t total_ = 0;
  std::map<std::size_t, Snapshot> snapshots_;
  std::vector<std::string> all_rows_;
};

class SetupTest : public ::testing::Test {
 protected:
  // `started`: the console started as the program does before any editor;
  // otherwise the test starts it (the program's own start-up).
  explicit SetupTest(bool started = true);
  ~SetupTest() override;

  // Queues the keys of a key-name text ("[DOWN] [RET] Y").
  void keys(std::string_view names);
  // Queues typed text, one key event per character.
  void type(std::string_view sjis) { backend_->push_text(sjis); }
  // Types into a field holding `old_length` bytes: erases them, types, RET.
  void retype(std::size_t old_length, std::string_view sjis);
  // Names the point of the script reached so far (the events queued before it).
  void mark(const std::string& name) { marks_[name] = backend_->pending(); }

  // Runs `body` on the queued script.
  void run(const std::function<void()>& body);
  // The screen shown when the key after a mark was awaited.
  const Snapshot& screen_at(const std::string& name) const;
  bool ever_showed(std::string_view sjis) const { return backend_->ever_showed(sjis); }

  platform::Screen& screen() { return console_->screen(); }
  ScreenText row(int r, int from = 1, int to = platform::Screen::columns) const;

  // Host path of a file in the home directory.
  std::string home_file(std::string_view name) const {
    return tree_.path("KZ/" + std::string(name));
  }
  void write_home_file(std::string_view name, std::string_view bytes) const {
    tree_.write_file("KZ/" + std::string(name), bytes);
  }
  std::string read_home_file(std::string_view name) const {
    return tree_.read_file("KZ/" + std::string(name));
  }

  testing_support::TempTree tree_;
  std::unique_ptr<testing_support::ScopedDrives> drives_;
  std::unique_ptr<testing_support::ScopedEnv> home_;
  std::unique_ptr<testing_support::ScopedEnv> clock_;
  std::unique_ptr<testing_support::ScopedCurrentDirectory> current_;
  RecordingBackend* backend_ = nullptr;
  std::unique_ptr<platform::Console> console_;
  std::unique_ptr<toolkit::Toolkit> toolkit_;
  std::map<std::string, std::size_t> marks_;
};

// Little-endian values of a byte string.
unsigned u16_at(const std::string& bytes, std::size_t offset);
unsigned long u32_at(const std::string& bytes, std::size_t offset);
// The NUL-terminated text at an offset.
std::string text_at(const std::string& bytes, std::size_t offset);

}  // namespace setup_testing
