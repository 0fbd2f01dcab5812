// The file layer fails one chosen open, write, rename or remove during a prune
// and during a compaction, for every such call the run makes. Whatever the
// failure, the contents from before the run can be had back from the board's
// files and their .BAK copies, nothing outside the board directory and
// ID.DAT has changed, and the run has taken itself back: the home is as
// before it.
#include "platform/fault_injection.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "maint/board_list.h"
#include "maint/engine/maintenance_journal.h"
#include "maint/file_maintenance.h"
#include "maint/message_maintenance.h"
#include "maint_fixture.h"
#include "store/format.h"
#include "store/maintenance_journal.h"

namespace maint_testing {
namespace {

using platform::fault_injection::Countdown;
using platform::fault_injection::Operation;

constexpr Operation kOperations[] = {Operation::open, Operation::write, Operation::rename,
                                     Operation::remove};
const char* name_of(Operation operation) {
  const char* names[] = {"open", "write", "rename", "remove"};
  return names[static_cast<int>(operation)];
}

class FaultInjection : public MaintTest {
 protected:
  // Puts drive A back as the snapshot holds it, without a journal.
  void restore(const Files& files) {
    std::filesystem::remove_all(tree_.path("A/BBS/KZMKEEP"));
    std::filesystem::remove(tree_.path("A/BBS/KZM.JNL"));
    for (const auto& [path, bytes] : snapshot())
      if (!files.contains(path)) std::filesystem::remove(tree_.path("A/" + path));
    for (const auto& [path, bytes] : files) write(path, bytes);
  }
  struct Outcome {
    std::array<int, platform::fault_injection::kOperations> calls{};
    bool fired = false;
  };
  // Starts the program afresh and reads the records of the given places (the
  // board lists read all 256; these runs need only their own boards).
  void start_with(store::BoardKind kind, std::initializer_list<int> places) {
    start();
    store::BoardTree& tree = kind == store::BoardKind::message
                                 ? static_cast<store::BoardTree&>(records_->message_boards)
                                 : records_->file_boards;
    for (int n : places) EXPECT_EQ(tree.read_record(n), 0);
    tree.close_record_file();
  }
  // With call n of `operation` set to fail (n = 0: none), runs `maintain` on
  // the home as it is. The script answers every box ("|" between keys and
  // typed text).
  template <class Maintain>
  Outcome run_armed(Operation operation, int n, Maintain maintain, std::string_view script) {
    for (std::string_view rest = script; !rest.empty();) {
      const std::size_t bar = rest.find('|');
      const std::string_view part = rest.substr(0, bar);
      if (part.starts_with("["))
        keys(part);
      else
        type(part);
      rest = bar == std::string_view::npos ? "" : rest.substr(bar + 1);
    }
    maint::MaintenanceContext c = context();
    Countdown countdown(operation, n);
    maintain(c);
    Outcome outcome;
    for (Operation op : kOperations) outcome.calls[static_cast<int>(op)] = countdown.calls(op);
    outcome.fired = countdown.fired();
    return outcome;
  }
  // Every file but the named ones (or those below a directory ending in '/'),
  // and but the scratch files that a failed removal left of the journal's
  // saves (the next start removes them).
  // A run that failed part-way has taken itself back: the home is byte for
  // byte as before it, no journal stands. Only when the failure hit the
  // taking back itself does the journal stand, and then it gives the home
  // back as the recovery at the next start would. A failure that the run
  // rides out (a scratch file not removed, an alias list that lacks a line,
  // as the host's own lists may) leaves the home as the run does.
  void expect_before_or_after(const Files& original, const Files& after) {
    store::Journal journal;
    const store::JournalRead read = store::read_journal("A:\\BBS", journal);
    if (read == store::JournalRead::ok && journal.finished) {
      std::vector<std::string> changed = differences(without_scratch(snapshot()), after);
      std::erase_if(changed, [](const std::string& path) { return path.ends_with(".ALS"); });
      EXPECT_EQ(changed, std::vector<std::string>{});
      return;
    }
    if (read == store::JournalRead::ok) {
      std::string problem;
      EXPECT_TRUE(maint::roll_back("A:\\BBS", journal, problem)) << problem;
    }
    EXPECT_EQ(differences(without(snapshot(true), {}), original), std::vector<std::string>{});
  }
  // Every file but the scratch files of saves, anywhere.
  static Files without_scratch(Files files) {
    std::erase_if(files, [](const auto& item) {
      const std::size_t slash = item.first.rfind('/');
      const std::string name = item.first.substr(slash == std::string::npos ? 0 : slash + 1);
      return name.starts_with("~KZ") && name.ends_with(".$$$");
    });
    return files;
  }
  static Files without(Files files, const std::vector<std::string>& names) {
    std::erase_if(files, [&](const auto& item) {
      if (item.first.starts_with("BBS/~KZ") && item.first.ends_with(".$$$")) return true;
      for (const std::string& name : names)
        if (name.ends_with('/') ? item.first.starts_with(name) : item.first == name) return true;
      return false;
    });
    return files;
  }
};

TEST_F(FaultInjection, PruneLosesNothingWhateverCallFails) {
  std::vector<Message> messages = numbered(1, 30);
  messages[4] = {5, 5, 12};
  messages[11] = {12, 5, 0};
  add_message_board(0, 3, "NEWS");
  add_message_board(0, 4, "OTHER");
  save_boards();
  write_messages("NEWS", messages);
  write_messages("OTHER", numbered(1, 4));
  // Backups of an earlier run, which this one replaces.
  write("MESS/NEWS/MTEXT.BAK", "older text");
  write("MESS/NEWS/MHEADER.BAK", std::string(512, '\x01'));
  const std::vector<User> users = {{0, 3, 20}, {1, 3, 4}, {2, 3, 12, true}};
  write_users(users);
  const Files original = snapshot();
  const std::string script = "10|[RET]|[RET]|[ESC]|[RET]|[RET]";
  auto prune = [](maint::MaintenanceContext& c) { maint::maintain_message_board(c, 3); };
  // The program as the board list leaves it: NEWS read with its range.
  auto prepare = [this] { start_with(store::BoardKind::message, {0, 3}); };

  prepare();
  const Outcome clean = run_armed(Operation::open, 0, prune, script);
  ASSERT_TRUE(shown("終了しました"));
  const Files after = snapshot();
  for (Operation op : kOperations) {
    for (int n = 1; n <= clean.calls[static_cast<int>(op)]; ++n) {
      SCOPED_TRACE(store::format("%s number %d", name_of(op), n));
      restore(original);
      prepare();
      EXPECT_TRUE(run_armed(op, n, prune, script).fired);
      // The last write marks the journal finished; the one before is the
      // saving of the user records.
      const int writes = clean.calls[static_cast<int>(Operation::write)];
      if (op == Operation::write && n == writes - 1) {
        EXPECT_TRUE(shown("ＩＤファイルが書けないので異常終了します"));
      }
      if (op == Operation::write && n == writes) {
        EXPECT_TRUE(shown("KZM.JNL が書けません"));
      }
      const Files now = snapshot();
      for (const char* file : {"MTEXT", "MHEADER"}) {
        const std::string dat = store::format("MESS/NEWS/%s.DAT", file);
        const std::string bak = store::format("MESS/NEWS/%s.BAK", file);
        const bool whole = now.contains(dat) && now.at(dat) == original.at(dat);
        const bool backed_up = now.contains(bak) && now.at(bak) == original.at(dat);
        EXPECT_TRUE(whole || backed_up) << file;
      }
      const std::string id_dat = now.at("BBS/ID.DAT");
      ASSERT_EQ(id_dat.size(), users.size() * 2048);
      for (std::size_t u = 0; u < users.size(); ++u) {
        User moved = users[u];
        moved.pointer = static_cast<std::int16_t>(std::max(moved.pointer - 10, 0));
        const std::string record = id_dat.substr(2048 * u, 2048);
        EXPECT_TRUE(record == user_record(users[u]) || record == user_record(moved)) << u;
      }
      EXPECT_EQ(differences(without(now, {"MESS/NEWS/", "BBS/ID.DAT"}),
                            without(original, {"MESS/NEWS/", "BBS/ID.DAT"})),
                std::vector<std::string>{});
      expect_before_or_after(original, after);
    }
  }
}

TEST_F(FaultInjection, CompactionLosesNoEntryWhateverCallFails) {
  add_file_board(0, 2, "ARCH");
  add_file_board(0, 3, "OTHER");
  save_boards();
  // 1 erased with a leftover body, 2 without its body, 3 with a comment, 4 an
  // alias of 6, 5 missing its comment text, 6 with the alias list of 4.
  std::vector<store::FileEntry> entries = {entry("E1", 1), entry("NOBODY"), entry("C3"),
                                           entry("A4"),    entry("C5"),     entry("T6")};
  entries[2].has_comment_file = 1;
  entries[3].alias_board = 2;
  entries[3].alias_number = 6;
  entries[4].has_comment_file = 1;
  entries[5].entry_flags = store::entry_flags::has_aliases;
  write_entries("ARCH", entries);
  for (int n : {1, 3, 5, 6})
    write(store::format("FILE/ARCH/FILE%04d.BIN", n), store::format("body %d", n));
  write("FILE/ARCH/FILE0003.TXT", "comment 3");
  write("FILE/ARCH/FILE0006.ALS", "ARCH     4   \r\n");
  write("FILE/ARCH/ID.FDR", "index");
  write_entries("OTHER", {entry("O1")});
  write("FILE/OTHER/FILE0001.BIN", "other body");
  const Files original = snapshot();
  // Bodies and comment texts of the entries that stay.
  const std::vector<std::string> kept = {"body 3", "comment 3", "body 5", "body 6"};
  const std::string script = "[RET]|[RET]|[RET]|[RET]|[RET]";
  auto compact = [](maint::MaintenanceContext& c) { maint::maintain_file_board(c, 2); };
  auto prepare = [this] { start_with(store::BoardKind::file, {0, 2, 3}); };

  prepare();
  const Outcome clean = run_armed(Operation::open, 0, compact, script);
  ASSERT_TRUE(shown("終了しました"));
  const Files after = snapshot();
  for (Operation op : kOperations) {
    for (int n = 1; n <= clean.calls[static_cast<int>(op)]; ++n) {
      SCOPED_TRACE(store::format("%s number %d", name_of(op), n));
      restore(original);
      prepare();
      EXPECT_TRUE(run_armed(op, n, compact, script).fired);
      const Files now = snapshot();
      const std::string& header = original.at("FILE/ARCH/FHEADER.DAT");
      const bool whole =
          now.contains("FILE/ARCH/FHEADER.DAT") && now.at("FILE/ARCH/FHEADER.DAT") == header;
      const bool backed_up =
          now.contains("FILE/ARCH/FHEADER.BAK") && now.at("FILE/ARCH/FHEADER.BAK") == header;
      EXPECT_TRUE(whole || backed_up);
      for (const std::string& contents : kept) {
        bool found = false;
        for (const auto& [path, bytes] : now)
          found = found || (path.starts_with("FILE/ARCH/") && bytes == contents);
        EXPECT_TRUE(found) << contents;
      }
      EXPECT_EQ(differences(without(now, {"FILE/ARCH/"}), without(original, {"FILE/ARCH/"})),
                std::vector<std::string>{});
      expect_before_or_after(original, after);
    }
  }
}

}  // namespace
}  // namespace maint_testing
