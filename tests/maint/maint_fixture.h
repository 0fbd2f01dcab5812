// A generated BBS home for the maintenance tests: drive A: is a temporary
// directory, the home is A:\BBS with a fresh KZ.BIN, and the tests add board
// trees, message boards, file boards and user records to it. The program runs
// on the test backend; every screen it shows while it waits for a key is kept,
// so that boxes and dialogs that are closed again can still be looked at.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "maint/maintenance_context.h"
#include "maint/maintenance_main.h"
#include "platform/console_device.h"
#include "platform/console_test_backend.h"
#include "store/board_file.h"
#include "store/board_message.h"
#include "store/file_entry.h"
#include "store/message_header.h"
#include "support/temp_tree.h"
#include "toolkit/screen_text.h"
#include "toolkit/toolkit.h"

namespace maint_testing {

using toolkit_testing::operator""_sjis;
using toolkit_testing::ScreenText;

// Keeps a copy of the screen each time it is shown (before every wait for a
// key and whenever a progress bar moves), and lets a test look at the cells.
class RecordingBackend : public platform::TestBackend {
 public:
  using platform::TestBackend::TestBackend;
  void render(platform::Screen& screen) override;
  std::vector<std::vector<std::string>> screens;  // rows as Shift-JIS, row 1 first
  std::function<void(const platform::Screen&)> on_render;
};

// One message as the host wrote it.
struct Message {
  std::int16_t number;
  std::int16_t thread_root = 0;  // 0: its own number
  std::int16_t thread_next = 0;
  std::uint8_t erased = 0;
};

// One user of ID.DAT: the stored number and the read pointer of one board.
struct User {
  std::int32_t number;
  int board;
  std::int16_t pointer;
  bool scrambled = false;
};

class MaintTest : public ::testing::Test {
 protected:
  MaintTest();

  // ---- The home ----
  // Host paths below drive A's root ("MESS/MESS001/MHEADER.DAT").
  std::string read(std::string_view relative) const {
    return tree_.read_file("A/" + std::string(relative));
  }
  void write(std::string_view relative, std::string_view bytes) const {
    tree_.write_file("A/" + std::string(relative), bytes);
  }
  bool exists(std::string_view relative) const {
    return tree_.exists("A/" + std::string(relative));
  }
  // Every file under drive A, path -> bytes, the maintenance journal and its
  // kept copies left out unless asked for.
  using Files = std::map<std::string, std::string>;
  Files snapshot(bool with_journal = false) const;
  // The paths whose bytes differ between two snapshots (or that only one has),
  // so that a failure names files instead of printing them.
  static std::vector<std::string> differences(const Files& a, const Files& b);

  // Board trees: place 0 is the top tree "TOP"; places are added under a tree
  // and written with save_boards.
  store::MessageBoardRecord& add_message_board(int parent, int n, std::string_view label,
                                               bool tree = false);
  store::FileBoardRecord& add_file_board(int parent, int n, std::string_view label,
                                         bool tree = false);
  void save_boards();
  store::MessageBoardTree& message_tree() { return message_tree_; }
  store::FileBoardTree& file_tree() { return file_tree_; }

  // MHEADER.DAT and MTEXT.DAT of a message board directory: bodies of varying
  // length one after another, host bytes that differ from record to record.
  void write_messages(std::string_view label, const std::vector<Message>& messages);
  static std::vector<Message> numbered(int first, int count);
  static std::string body_of(int number);
  static store::MessageHeader header_of(const Message& message, std::int32_t text_offset);
  std::vector<store::MessageHeader> headers_of(std::string_view label) const;

  // ID.DAT with one record per user; the other bytes follow a pattern.
  void write_users(const std::vector<User>& users);
  static std::string user_record(const User& user);

  // FHEADER.DAT of a file board directory.
  void write_entries(std::string_view label, const std::vector<store::FileEntry>& entries);
  std::vector<store::FileEntry> entries_of(std::string_view label) const;
  static store::FileEntry entry(std::string_view file_name, std::uint8_t erased = 0);

  // ---- The program ----
  // The records loaded as at start-up, and the toolkit started with the
  // maintenance program's key sets (run_maintenance starts it again).
  void start();
  maint::MaintenanceContext context();
  void keys(std::string_view names);
  void type(std::string_view sjis) { backend_->push_text(sjis); }
  // The number typed into the count dialog, then RET.
  void enter(std::string_view text);
  ScreenText row(int r, int from = 1, int to = 80) const;
  std::string dump() const;
  // The first kept screen that shows the text, or -1; and a row of it.
  int screen_showing(std::string_view sjis, int from = 0) const;
  ScreenText kept_row(int screen, int r, int from = 1, int to = 80) const;
  bool shown(std::string_view sjis) const { return screen_showing(sjis) >= 0; }

  testing_support::TempTree tree_;
  std::unique_ptr<testing_support::ScopedDrives> drives_;
  std::unique_ptr<testing_support::ScopedEnv> home_;
  store::MessageBoardTree message_tree_;
  store::FileBoardTree file_tree_;

  RecordingBackend* backend_ = nullptr;
  std::unique_ptr<platform::Console> console_;
  std::unique_ptr<toolkit::Toolkit> toolkit_;
  std::unique_ptr<maint::MaintenanceRecords> records_;
  std::time_t now_ = 837464709;  // 96/07/15 21:05:09 UTC
};

}  // namespace maint_testing
