// A prune and a compaction stopped at every step of the file layer that
// changes the disk, in a child process that ends there as a kill would: at
// every stop each file's bytes from before the run are somewhere on the drive,
// and the recovery at the next start gives back the whole drive byte for
// byte. Then the undo of a finished run, and its refusal after a change.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "maint/board_list.h"
#include "maint/commands/command_line.h"
#include "maint/engine/maintenance_journal.h"
#include "maint/file_maintenance.h"
#include "maint/message_maintenance.h"
#include "maint/recovery.h"
#include "maint_fixture.h"
#include "platform/fault_injection.h"
#include "store/format.h"
#include "store/maintenance_journal.h"

namespace maint_testing {
namespace {

namespace fault_injection = platform::fault_injection;
using fault_injection::Operation;
using maint::commands::kDone;
using maint::commands::kRefused;

constexpr Operation kChangingOperations[] = {
    Operation::write,   Operation::rename,           Operation::remove, Operation::commit,
    Operation::replace, Operation::commit_directory, Operation::link};

constexpr const char* kHome = "A:\\BBS";

// The drive as a run left it, kept with cp -a (times, modes, a new inode for
// every file, as a copied or restored home has) and put back from there.
class AfterTheRun {
 public:
  explicit AfterTheRun(const testing_support::TempTree& tree) : tree_(tree) {
    EXPECT_EQ(std::system(("cp -a '" + tree_.path("A") + "' '" + tree_.path("kept") + "'").c_str()),
              0);
  }
  void put_back() const {
    std::filesystem::remove_all(tree_.path("A"));
    EXPECT_EQ(std::system(("cp -a '" + tree_.path("kept") + "' '" + tree_.path("A") + "'").c_str()),
              0);
  }

 private:
  const testing_support::TempTree& tree_;
};

class CrashRecovery : public MaintTest {
 protected:
  // A message board with a thread across the cut, an earlier run's backups,
  // another board and three users.
  void make_prune_home() {
    std::vector<Message> messages = numbered(1, 30);
    messages[4] = {5, 5, 12};
    messages[11] = {12, 5, 0};
    add_message_board(0, 3, "NEWS");
    add_message_board(0, 4, "OTHER");
    save_boards();
    write_messages("NEWS", messages);
    write_messages("OTHER", numbered(1, 4));
    write("MESS/NEWS/MTEXT.BAK", "older text");
    write("MESS/NEWS/MHEADER.BAK", std::string(512, '\x01'));
    write_users({{0, 3, 20}, {1, 3, 4}, {2, 3, 12, true}});
    script_ = "10|[RET]|[RET]|[ESC]|[RET]|[RET]";
    places_ = {0, 3};
    kind_ = store::BoardKind::message;
    run_ = [](maint::MaintenanceContext& c) { maint::maintain_message_board(c, 3); };
  }

  // ARCH: 1 erased with a leftover body (renamed over by 3), 2 without its
  // body, 3 with a comment, 4 an alias of 6, 5 an alias of OTHER's 2, 6 with
  // the alias lists of 4 and of OTHER's 1; OTHER: 1 an alias of ARCH's 6, 2
  // listing ARCH's 5. Index files and an earlier backup.
  void make_compaction_home() {
    add_file_board(0, 2, "ARCH");
    add_file_board(0, 3, "OTHER");
    save_boards();
    std::vector<store::FileEntry> entries = {entry("E1", 1), entry("NOBODY"), entry("C3"),
                                             entry("A4"),    entry("A5"),     entry("T6")};
    entries[2].has_comment_file = 1;
    entries[3].alias_board = 2;
    entries[3].alias_number = 6;
    entries[4].alias_board = 3;
    entries[4].alias_number = 2;
    entries[5].entry_flags = store::entry_flags::has_aliases;
    write_entries("ARCH", entries);
    for (int n : {1, 3, 6})
      write(store::format("FILE/ARCH/FILE%04d.BIN", n), store::format("body %d", n));
    write("FILE/ARCH/FILE0003.TXT", "comment 3");
    write("FILE/ARCH/FILE0006.ALS", "ARCH     4   \r\nOTHER    1   \r\n");
    write("FILE/ARCH/ID.FDR", "index");
    write("FILE/ARCH/FHEADER.BAK", "older header");
    std::vector<store::FileEntry> other = {entry("O1"), entry("O2")};
    other[0].alias_board = 2;
    other[0].alias_number = 6;
    other[1].entry_flags = store::entry_flags::has_aliases;
    write_entries("OTHER", other);
    write("FILE/OTHER/FILE0002.BIN", "other body");
    write("FILE/OTHER/FILE0002.ALS", "ARCH     5   \r\n");
    script_ = "[RET]|[RET]|[RET]|[RET]|[RET]";
    places_ = {0, 2, 3};
    kind_ = store::BoardKind::file;
    run_ = [](maint::MaintenanceContext& c) { maint::maintain_file_board(c, 2); };
  }

  // "KZM undo" with the options; what it said on standard error.
  static int undo(std::vector<std::string> options = {}, std::string* said = nullptr) {
    options.insert(options.begin(), "undo");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = maint::commands::run_command_line(options);
    testing::internal::GetCapturedStdout();
    const std::string errors = testing::internal::GetCapturedStderr();
    if (said != nullptr) *said = errors;
    return code;
  }

  // The program as the board list leaves it, the answers queued.
  void prepare() {
    start();
    store::BoardTree& tree = kind_ == store::BoardKind::message
                                 ? static_cast<store::BoardTree&>(records_->message_boards)
                                 : records_->file_boards;
    for (int n : places_) ASSERT_EQ(tree.read_record(n), 0);
    tree.close_record_file();
    for (std::string_view rest = script_; !rest.empty();) {
      const std::size_t bar = rest.find('|');
      const std::string_view part = rest.substr(0, bar);
      if (part.starts_with("["))
        keys(part);
      else
        type(part);
      rest = bar == std::string_view::npos ? "" : rest.substr(bar + 1);
    }
  }

  // The run in a child process, stopped at call n of `operation` (n = 0:
  // never). True when it was stopped there, false when it ran to its end;
  // then `calls` gets the number of calls of each operation.
  bool run_stopped_at(Operation operation, int n, std::vector<int>* calls = nullptr) {
    int channel[2];
    EXPECT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(channel[0]);
      prepare();
      maint::MaintenanceContext c = context();
      fault_injection::Countdown countdown(operation, n, fault_injection::Action::end_process);
      run_(c);
      std::array<int, fault_injection::kOperations> counted{};
      for (int op = 0; op < fault_injection::kOperations; ++op)
        counted[op] = countdown.calls(static_cast<Operation>(op));
      (void)!::write(channel[1], counted.data(), sizeof counted);
      _exit(0);
    }
    close(channel[1]);
    std::array<int, fault_injection::kOperations> counted{};
    const bool reported = ::read(channel[0], counted.data(), sizeof counted) == sizeof counted;
    close(channel[0]);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    const bool stopped = WEXITSTATUS(status) == fault_injection::kStoppedExitCode;
    if (!stopped) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_TRUE(reported);
    }
    if (calls != nullptr) calls->assign(counted.begin(), counted.end());
    return stopped;
  }

  // Every file of `before` has its bytes in some file of the drive now, the
  // kept copies of the journal included.
  void expect_every_file_kept(const Files& before) {
    const Files now = snapshot(true);
    for (const auto& [path, bytes] : before) {
      bool found = false;
      for (const auto& [other, contents] : now) found = found || contents == bytes;
      EXPECT_TRUE(found) << path;
    }
  }

  // The start of the program: the recovery offer answered with `answer`.
  void start_and_answer(std::string_view answer) {
    start();
    type(answer);
    keys("[RET]");  // the box that says the files are back
    maint::offer_recovery(*toolkit_, *records_, kHome);
  }

  // Stops the run at every call of every operation that changes the disk.
  void crash_everywhere() {
    const Files before = snapshot(true);
    std::vector<int> calls;
    ASSERT_FALSE(run_stopped_at(Operation::open, 0, &calls));
    // Run to its end, it leaves a finished journal: nothing to offer.
    store::Journal journal;
    ASSERT_EQ(store::read_journal(kHome, journal), store::JournalRead::ok);
    EXPECT_TRUE(journal.finished);
    EXPECT_EQ(undo(), kDone);
    for (Operation operation : kChangingOperations) {
      const int count = calls[static_cast<int>(operation)];
      for (int n = 1; n <= count; ++n) {
        SCOPED_TRACE(store::format("stopped at call %d of %d of operation %d", n, count,
                                   static_cast<int>(operation)));
        ASSERT_TRUE(run_stopped_at(operation, n));
        expect_every_file_kept(before);
        // Stopped after the journal was marked finished, the run is over and
        // is undone instead.
        if (store::read_journal(kHome, journal) == store::JournalRead::ok && journal.finished)
          EXPECT_EQ(undo(), kDone);
        else
          start_and_answer("y");
        EXPECT_EQ(differences(snapshot(true), before), std::vector<std::string>{});
        EXPECT_FALSE(std::filesystem::exists(tree_.path("A/BBS/KZMKEEP")));
      }
    }
  }

  // An undo is itself journaled: stopped at any step, the next start
  // finishes it (or, stopped before its first change, the undo is simply
  // made again), and the drive is as before the run. Every undo here is of a
  // copied home (AfterTheRun).
  void undo_stopped_everywhere();

  std::string script_;
  std::vector<int> places_;
  store::BoardKind kind_ = store::BoardKind::message;
  std::function<void(maint::MaintenanceContext&)> run_;
};

void CrashRecovery::undo_stopped_everywhere() {
  const Files before = snapshot(true);
  ASSERT_FALSE(run_stopped_at(Operation::open, 0));
  const AfterTheRun after(tree_);
  std::array<int, fault_injection::kOperations> calls{};
  {
    after.put_back();
    fault_injection::Countdown counting;
    EXPECT_EQ(undo(), kDone);
    for (int op = 0; op < fault_injection::kOperations; ++op)
      calls[op] = counting.calls(static_cast<Operation>(op));
  }
  EXPECT_EQ(differences(snapshot(true), before), std::vector<std::string>{});
  for (Operation operation : kChangingOperations) {
    for (int n = 1; n <= calls[static_cast<int>(operation)]; ++n) {
      SCOPED_TRACE(store::format("operation %d, call %d", static_cast<int>(operation), n));
      after.put_back();
      const pid_t child = fork();
      if (child == 0) {
        fault_injection::Countdown stop(operation, n, fault_injection::Action::end_process);
        undo();
        _exit(0);
      }
      int status = 0;
      waitpid(child, &status, 0);
      ASSERT_EQ(WEXITSTATUS(status), fault_injection::kStoppedExitCode);
      store::Journal journal;
      if (store::read_journal(kHome, journal) == store::JournalRead::ok && journal.finished)
        EXPECT_EQ(undo(), kDone);
      else
        start_and_answer("y");
      EXPECT_EQ(differences(snapshot(true), before), std::vector<std::string>{});
    }
  }
}

TEST_F(CrashRecovery, PruneUndoStoppedAnywhereIsFinishedAtTheNextStart) {
  make_prune_home();
  undo_stopped_everywhere();
}

TEST_F(CrashRecovery, CompactionUndoStoppedAnywhereIsFinishedAtTheNextStart) {
  make_compaction_home();
  undo_stopped_everywhere();
}

TEST_F(CrashRecovery, PruneStoppedAnywhereComesBackWhole) {
  make_prune_home();
  crash_everywhere();
}

TEST_F(CrashRecovery, CompactionStoppedAnywhereComesBackWhole) {
  make_compaction_home();
  crash_everywhere();
}

TEST_F(CrashRecovery, DeclinedRecoveryLeavesEverythingAndRefusesRuns) {
  make_prune_home();
  // Stopped at the first step after the journal was committed.
  store::Journal journal;
  for (int n = 1; store::read_journal(kHome, journal) != store::JournalRead::ok; ++n) {
    maint::remove_leftovers(kHome);
    ASSERT_TRUE(run_stopped_at(Operation::replace, n));
  }
  ASSERT_FALSE(journal.finished);
  const Files stopped = snapshot(true);
  start_and_answer("n");
  EXPECT_TRUE(shown("前回のメンテナンスが終了していません"));
  EXPECT_TRUE(shown("メッセージボード 3 (NEWS) のメッセージ削除"));
  EXPECT_EQ(differences(snapshot(true), stopped), std::vector<std::string>{});
  // No run on the board while the journal stands; the operator is told.
  prepare();
  maint::MaintenanceContext c = context();
  maint::maintain_message_board(c, 3);
  EXPECT_TRUE(shown("前回のメンテナンスが終了していないので実行できません"));
  EXPECT_EQ(differences(snapshot(true), stopped), std::vector<std::string>{});
  EXPECT_TRUE(store::board_files_blocked(kHome, store::JournalBoardKind::message));
  EXPECT_FALSE(store::board_files_blocked(kHome, store::JournalBoardKind::file));
}

TEST_F(CrashRecovery, FileHeldOpenByAnotherProcessRefusesTheRun) {
  make_prune_home();
  const Files before = snapshot(true);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    const int held = open(tree_.path("A/MESS/NEWS/MTEXT.DAT").c_str(), O_RDONLY);
    (void)!::write(ready[1], &held, sizeof held);
    pause();
    _exit(0);
  }
  int held = -1;
  ASSERT_EQ(::read(ready[0], &held, sizeof held), static_cast<ssize_t>(sizeof held));
  ASSERT_GE(held, 0);
  prepare();
  maint::MaintenanceContext c = context();
  run_(c);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_TRUE(shown(store::format("A:\\MESS\\NEWS\\MTEXT.DAT は maint_tests (%d) が使用中です",
                                  static_cast<int>(holder))));
  EXPECT_EQ(differences(snapshot(true), before), std::vector<std::string>{});
}

// A journal or its folder turned against the home: a link for KZMKEEP, a
// journal that names files no run of its kind writes, one garbled, cut short
// or of another home. None is acted on by the start, a run or an undo; every
// file but the journal's own names stays as it was.
TEST_F(CrashRecovery, AJournalCannotBeTurnedAgainstTheHome) {
  // A link stays, and refuses every run; a journal is kept aside as KZM.BAD
  // at the start, and then a run may begin.
  struct Case {
    const char* what;
    std::function<void()> plant;
    bool link = false;
  };
  auto plant_journal = [this](store::JournalStep step, bool finished, int board = 3) {
    store::Journal journal;
    journal.finished = finished;
    journal.board_number = board;
    journal.steps.push_back(std::move(step));
    const std::vector<std::uint8_t> bytes = store::encode_journal(journal);
    write("BBS/KZM.JNL", std::string(bytes.begin(), bytes.end()));
  };
  const std::vector<Case> cases = {
      {"KZMKEEP a link to another board's folder",
       [this] {
         std::filesystem::remove_all(tree_.path("A/BBS/KZMKEEP"));
         ASSERT_EQ(symlink("../MESS/OTHER", tree_.path("A/BBS/KZMKEEP").c_str()), 0);
       },
       true},
      {"KZMKEEP a link out of the drive",
       [this] {
         std::filesystem::remove_all(tree_.path("A/BBS/KZMKEEP"));
         ASSERT_EQ(symlink(tree_.path("outside").c_str(), tree_.path("A/BBS/KZMKEEP").c_str()), 0);
       },
       true},
      {"a file of another board",
       [plant_journal] {
         plant_journal({store::StepAction::absent, "A:\\MESS\\OTHER\\MHEADER.DAT", "", {}}, false);
       }},
      {"a file out of the home",
       [plant_journal] {
         plant_journal({store::StepAction::absent, "A:\\OUTSIDE.TXT", "", {}}, false);
       }},
      {"a path that climbs",
       [plant_journal] {
         plant_journal({store::StepAction::absent, "A:\\BBS\\..\\OUTSIDE.TXT", "", {}}, false);
       }},
      {"a board out of the tree",
       [plant_journal] {
         plant_journal({store::StepAction::absent, "A:\\MESS\\NEWS\\MHEADER.DAT", "", {}}, false,
                       300);
       }},
      {"a journal of another home",
       [plant_journal] {
         plant_journal({store::StepAction::absent, "A:\\HOME2\\ID.DAT", "", {}}, false);
       }},
      {"garbled",
       [this] {
         std::string bytes = read("BBS/KZM.JNL");
         bytes[bytes.size() / 2] ^= 0x20;
         write("BBS/KZM.JNL", bytes);
       }},
      {"cut short",
       [this] {
         const std::string bytes = read("BBS/KZM.JNL");
         write("BBS/KZM.JNL", bytes.substr(0, bytes.size() - 7));
       }},
  };
  make_prune_home();
  tree_.make_directory("outside");
  write("OUTSIDE.TXT", "outside");
  tree_.write_file("outside/KEEP.TXT", "kept outside");
  ASSERT_FALSE(run_stopped_at(Operation::open, 0));
  const AfterTheRun after(tree_);
  // Every file but the journal's own names, and the folder out of the drive.
  auto others = [this] {
    Files files;
    for (const auto& [path, bytes] : snapshot(true))
      if (!path.starts_with("BBS/KZM")) files[path] = bytes;
    files["(outside)"] = tree_.read_file("outside/KEEP.TXT");
    return files;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    after.put_back();
    c.plant();
    const Files planted = others();
    const std::string journal = read("BBS/KZM.JNL");
    EXPECT_EQ(undo(), kRefused);
    EXPECT_EQ(differences(others(), planted), std::vector<std::string>{});
    if (!c.link) {
      EXPECT_EQ(read("BBS/KZM.BAD"), journal);
      continue;
    }
    start_and_answer("y");
    EXPECT_EQ(differences(others(), planted), std::vector<std::string>{});
    prepare();
    maint::MaintenanceContext context_now = context();
    run_(context_now);
    EXPECT_TRUE(shown("A:\\BBS\\KZMKEEP はシンボリックリンクなので使えません"));
    EXPECT_EQ(differences(others(), planted), std::vector<std::string>{});
  }
}

// A numbered file that is a link is refused before the run's first change:
// renamed, the link would stand for another file, and no undo could give
// the board back.
TEST_F(CrashRecovery, ANumberedFileThatIsALinkRefusesTheRun) {
  make_compaction_home();
  std::filesystem::remove(tree_.path("A/FILE/ARCH/FILE0003.BIN"));
  ASSERT_EQ(symlink("../OTHER/FILE0002.BIN", tree_.path("A/FILE/ARCH/FILE0003.BIN").c_str()), 0);
  const Files before = snapshot(true);
  ASSERT_FALSE(run_stopped_at(Operation::open, 0));
  EXPECT_EQ(differences(snapshot(true), before), std::vector<std::string>{});
  EXPECT_TRUE(std::filesystem::is_symlink(tree_.path("A/FILE/ARCH/FILE0003.BIN")));
  prepare();
  maint::MaintenanceContext c = context();
  run_(c);
  EXPECT_TRUE(shown("A:\\FILE\\ARCH\\FILE0003.BIN はシンボリックリンクなので実行できません"));
}

// A compaction of a board with nothing to drop changes no file, and the
// undo record of the run before stays: undo still gives back that run.
TEST_F(CrashRecovery, ACompactionWithNothingToDropKeepsTheUndoOfTheRunBefore) {
  make_prune_home();
  add_file_board(0, 5, "CLEAN");
  save_boards();
  write_entries("CLEAN", {entry("A1"), entry("A2")});
  write("FILE/CLEAN/FILE0001.BIN", "body 1");
  write("FILE/CLEAN/FILE0002.BIN", "body 2");
  const Files before = snapshot(true);
  ASSERT_FALSE(run_stopped_at(Operation::open, 0));
  const Files pruned = snapshot(true);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(maint::commands::run_command_line({"compact", "CLEAN"}), kDone);
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(differences(snapshot(true), pruned), std::vector<std::string>{});
  EXPECT_EQ(undo(), kDone);
  EXPECT_EQ(differences(snapshot(true), before), std::vector<std::string>{});
}

// Undo after a finished run gives back the drive; after one of the files the
// run wrote has changed, it refuses, names the file and changes nothing.
struct UndoCase {
  const char* name;
  bool compaction;
  const char* changed;  // a file to change after the run (below drive A), or null
  const char* named;    // how the refusal names it
};

class Undo : public CrashRecovery, public testing::WithParamInterface<UndoCase> {};

TEST_P(Undo, PutsBackAFinishedRunUnlessAFileChanged) {
  const UndoCase& c = GetParam();
  if (c.compaction)
    make_compaction_home();
  else
    make_prune_home();
  // ID.DAT is saved owner-only by a prune; the undo gives back its mode.
  const std::string users = tree_.path("A/BBS/ID.DAT");
  if (!c.compaction) {
    ASSERT_EQ(chmod(users.c_str(), 0640), 0);
  }
  const Files before = snapshot(true);
  ASSERT_FALSE(run_stopped_at(Operation::open, 0));
  if (c.changed == nullptr) {
    EXPECT_EQ(undo({"--dry-run"}), kDone);
    EXPECT_NE(differences(snapshot(true), before), std::vector<std::string>{});
    EXPECT_EQ(undo(), kDone);
    EXPECT_EQ(differences(snapshot(true), before), std::vector<std::string>{});
    struct stat status {};
    if (!c.compaction && stat(users.c_str(), &status) == 0) {
      EXPECT_EQ(status.st_mode & 0777, 0640u);
    }
    EXPECT_EQ(undo(), kRefused);  // nothing left to undo
  } else {
    write(c.changed, read(c.changed) + "x");
    const Files changed = snapshot(true);
    std::string said;
    EXPECT_EQ(undo({}, &said), kRefused);
    EXPECT_NE(said.find(c.named), std::string::npos) << said;
    EXPECT_EQ(differences(snapshot(true), changed), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Undo,
    testing::Values(UndoCase{"Prune", false, nullptr, nullptr},
                    UndoCase{"Compaction", true, nullptr, nullptr},
                    UndoCase{"PruneAfterIdFileChanged", false, "BBS/ID.DAT", "A:\\BBS\\ID.DAT"},
                    UndoCase{"CompactionAfterOtherHeaderChanged", true, "FILE/OTHER/FHEADER.DAT",
                             "A:\\FILE\\OTHER\\FHEADER.DAT"}),
    [](const testing::TestParamInfo<UndoCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace maint_testing
