// Prunes and compactions on the command line leave byte for byte the files
// that the same runs through the screens leave: each row runs on two copies
// of one kzgen home, once as the real KZM with a command and once through the
// board lists on the test backend with the number typed into the dialog.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include "maint/commands/prune_count.h"
#include "maint/engine/board_list_model.h"
#include "maint/kzm_process.h"
#include "maint/maintenance_main.h"
#include "maint_fixture.h"
#include "platform/console_device.h"
#include "platform/encoding.h"
#include "store/file_board_store.h"
#include "store/format.h"
#include "store/message_board_store.h"
#include "store/message_header.h"
#include "support/temp_tree.h"
#include "toolkit/key_names.h"
#include "tools/kzgen/generator.h"

namespace maint_testing {
namespace {

namespace fs = std::filesystem;
using testing_support::read_host_file;

struct Row {
  const char* what;
  const char* command;  // the command line after KZM
  store::BoardKind kind;
  std::vector<int> boards;  // the boards the screens run, in order
  int removed;              // the number typed into the dialog; -1: the count, -2: count - 5
};

class CommandLineRuns : public ::testing::Test {
 protected:
  void SetUp() override { generated_ = testing_support::small_home(tree_.path("generated")); }

  // A fresh copy of the generated drive A.
  std::string copy(const std::string& name) const {
    const std::string root = tree_.path(name);
    fs::remove_all(root);
    fs::copy(generated_.drive_root, root, fs::copy_options::recursive);
    return root;
  }

  // The exit code; standard output in `out`.
  int kzm(const std::string& root, const std::string& arguments, std::string& out) const {
    const testing_support::KzmRun run =
        testing_support::run_kzm(arguments, root + "/BBS", root, tree_.root());
    out = run.out;
    return run.code;
  }

  // The boxes that the screens show for each board of a compaction, each
  // waiting for a key: one per line that the command wrote on standard
  // error for it, and "終了しました" after a run that was done.
  static std::map<int, int> boxes_of(const std::string& json) {
    std::map<int, int> boxes;
    static const std::regex board(
        "[{]\"board\":([0-9]+),\"label\":\"[^\"]*\",\"result\":\"([a-z_]+)\"");
    const std::vector<std::smatch> objects(std::sregex_iterator(json.begin(), json.end(), board),
                                           std::sregex_iterator());
    for (std::size_t i = 0; i < objects.size(); ++i) {
      // A board's messages are the last member of its object, and the boards
      // the last member of the command's.
      const std::size_t end = i + 1 < objects.size()
                                  ? static_cast<std::size_t>(objects[i + 1].position())
                                  : json.size();
      int n = objects[i][2] == "done" ? 1 : 0;
      const std::size_t messages =
          json.find("\"messages\":[", static_cast<std::size_t>(objects[i].position()));
      for (std::size_t at = json.find("\"code\":", messages); at < end;
           at = json.find("\"code\":", at + 1))
        ++n;
      boxes[std::stoi(objects[i][1])] = n;
    }
    return boxes;
  }

  // The board lists as the screens show them, read without changing a file.
  static std::vector<maint::BoardListLine> lines(maint::MaintenanceRecords& records,
                                                 store::BoardKind kind) {
    records.message_boards.set_scan(store::scan_message_headers_read_only);
    records.file_boards.set_scan(store::scan_file_entries_read_only);
    store::BoardTree& tree = kind == store::BoardKind::message
                                 ? static_cast<store::BoardTree&>(records.message_boards)
                                 : records.file_boards;
    tree.set_read_only(true);
    tree.set_print([](std::string_view) {});
    EXPECT_EQ(tree.read_all_records(), store::kBoardCount);
    tree.read_chain_file();
    tree.close_record_file();
    return kind == store::BoardKind::message ? maint::message_board_list(records.message_boards)
                                             : maint::file_board_list(records.file_boards);
  }

  // The same runs through the main menu and the board list.
  void run_screens(const std::string& root, const Row& row, std::map<int, int> boxes) {
    testing_support::ScopedDrives drives({{'A', root}});
    testing_support::ScopedEnv home("KZ_HOME", (root + "/BBS").c_str());
    std::vector<maint::BoardListLine> list;
    {
      maint::MaintenanceRecords records;
      ASSERT_TRUE(maint::load_configuration(records));
      list = lines(records, row.kind);
    }
    auto backend = std::make_unique<RecordingBackend>(25);
    RecordingBackend* keys = backend.get();
    platform::Console console(std::move(backend));
    toolkit::Toolkit tk(console);
    maint::MaintenanceRecords records;
    ASSERT_TRUE(maint::load_configuration(records));
    auto press = [&](std::string_view names) {
      const toolkit::KeyNameResult parsed = toolkit::parse_key_names(names);
      ASSERT_TRUE(parsed.ok) << names;
      for (toolkit::KeyCode code : parsed.codes) keys->push_key(code >> 8, code & 0xFF);
    };
    press(row.kind == store::BoardKind::message ? "[RET]" : "[DOWN] [RET]");
    int at = 0;  // the list starts on its top line
    for (int board : row.boards) {
      int index = 0;
      while (list[static_cast<std::size_t>(index)].number != board) ++index;
      for (; at < index; ++at) press("[DOWN]");
      for (; at > index; --at) press("[UP]");
      press("[RET]");
      if (row.kind == store::BoardKind::message) {
        const int count = list[static_cast<std::size_t>(index)].count;
        const int n = row.removed == -1 ? count : row.removed == -2 ? count - 5 : row.removed;
        keys->push_text(std::to_string(n));
        press("[RET]");
      }
      if (row.kind == store::BoardKind::message)
        press("[RET]");  // 終了しました
      else
        for (int box = 0; box < boxes[board]; ++box) press("[RET]");
    }
    press("[ESC] Y [ESC] Y");
    try {
      ASSERT_EQ(maint::run_maintenance(tk, records), 0);
    } catch (...) {
      std::string rows;
      for (const auto& screen : keys->screens)
        for (const std::string& r : screen)
          if (r.find("ありません") != std::string::npos || r.find("終了") != std::string::npos)
            rows += platform::sjis_to_utf8(r) + "\n";
      FAIL() << row.what << ": the screens waited for a key:\n" << rows;
    }
  }

  // Runs the row both ways on fresh copies and compares every file.
  void expect_same_files(const Row& row) {
    const std::string screens = copy("screens"), command = copy("command");
    std::string json;
    ASSERT_EQ(kzm(command, std::string(row.command) + " --json", json), 0)
        << row.what << ": " << read_host_file(tree_.path("stderr"));
    run_screens(screens, row, boxes_of(json));
    const auto by_screens = testing_support::drive_files(screens),
               by_command = testing_support::drive_files(command);
    for (const auto& [path, bytes] : by_screens) {
      // The screens' list creates the header files that boards lack, empty.
      if (bytes.empty() && !by_command.count(path)) continue;
      const auto other = by_command.find(path);
      ASSERT_NE(other, by_command.end()) << row.what << ": only the screens left " << path;
      EXPECT_TRUE(other->second == bytes) << row.what << ": " << path << " differs";
    }
    for (const auto& [path, bytes] : by_command)
      EXPECT_TRUE(by_screens.count(path)) << row.what << ": only the command left " << path;
  }

  testing_support::TempTree tree_;
  kzgen::HomeSummary generated_;
};

TEST_F(CommandLineRuns, LeaveTheFilesThatTheScreensLeave) {
  using store::BoardKind;
  // kzgen's boards: 3 the main one, 4 one line, 6 wrapped from 9985; file
  // board 3 has entries whose body is missing.
  const Row rows[] = {
      {"remove ten", "prune MESS003 --remove 10", store::BoardKind::message, {3}, 10},
      {"keep five", "prune mess003 --keep 5", store::BoardKind::message, {3}, -2},
      {"remove all", "prune 3 --keep 0", store::BoardKind::message, {3}, -1},
      {"wrapped", "prune MESS006 --remove 20", store::BoardKind::message, {6}, 20},
      {"one line", "prune MESS004 --remove 7", store::BoardKind::message, {4}, 7},
      {"compact", "compact FILE003", store::BoardKind::file, {3}, 0},
  };
  for (const Row& row : rows) expect_same_files(row);
}

// --all compacts every file board in the order of the list, and --before
// removes the messages before local midnight of the day, as many as the
// screens would be told.
TEST_F(CommandLineRuns, AllBoardsAndADayGiveTheScreensRuns) {
  // Messages 0-6 of board 3 written before 2026-01-01 began, the rest after.
  const std::string headers_path = generated_.drive_root + "/MESS/MESS003/MHEADER.DAT";
  std::string headers = read_host_file(headers_path);
  const std::time_t midnight = maint::commands::local_midnight({2026, 1, 1});
  for (std::size_t p = 0; p * store::kMessageHeaderSize < headers.size(); ++p) {
    const std::int32_t stamp =
        static_cast<std::int32_t>(midnight + (static_cast<long>(p) - 7) * 3600);
    for (int i = 0; i < 4; ++i)
      headers[p * store::kMessageHeaderSize + 87 + i] = static_cast<char>(stamp >> (8 * i));
  }
  std::ofstream(headers_path, std::ios::binary) << headers;

  std::vector<int> file_boards;
  {
    testing_support::ScopedDrives drives({{'A', generated_.drive_root}});
    testing_support::ScopedEnv home("KZ_HOME", generated_.home.c_str());
    maint::MaintenanceRecords records;
    ASSERT_TRUE(maint::load_configuration(records));
    for (const auto& line : lines(records, store::BoardKind::file))
      if (!line.is_tree) file_boards.push_back(line.number);
  }
  const Row rows[] = {
      {"before a day", "prune MESS003 --before 2026-01-01", store::BoardKind::message, {3}, 7},
      {"every file board", "compact --all", store::BoardKind::file, file_boards, 0},
  };
  for (const Row& row : rows) expect_same_files(row);
}

}  // namespace
// Run as root on a home that belongs to the host's user, every file and
// folder a run replaces or creates is that user's afterwards, and every file
// keeps its mode (ID.DAT its 0600).
TEST_F(CommandLineRuns, RunsAsRootLeaveTheHomeToItsOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  constexpr uid_t kHost = 4321;
  const std::string root = copy("owned");
  std::map<std::string, mode_t> modes;
  ASSERT_EQ(lchown(root.c_str(), kHost, kHost), 0);
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    ASSERT_EQ(lchown(entry.path().c_str(), kHost, kHost), 0);
    struct stat status {};
    lstat(entry.path().c_str(), &status);
    modes[entry.path()] = status.st_mode & 07777;
  }
  std::string out;
  for (const char* command : {"prune MESS003 --remove 10", "compact --all", "undo"}) {
    SCOPED_TRACE(command);
    ASSERT_EQ(kzm(root, command, out), 0) << out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      struct stat status {};
      ASSERT_EQ(lstat(entry.path().c_str(), &status), 0);
      EXPECT_EQ(status.st_uid, kHost) << entry.path();
      EXPECT_EQ(status.st_gid, kHost) << entry.path();
      const auto mode = modes.find(entry.path());
      if (mode != modes.end() && !entry.path().string().ends_with(".BAK")) {
        EXPECT_EQ(status.st_mode & 07777, mode->second) << entry.path();
      }
    }
  }
}

}  // namespace maint_testing
