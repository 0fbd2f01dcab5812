// The transaction: a failure or a stop at every step of every file of a two-
// and a three-file transaction leaves every file as before (or, past the
// commit point, as after), with nothing beside them once the next start has
// recovered; a transaction dropped without its commit changes nothing; a
// planted undo record is never acted on; owners and modes are kept.
#include "platform/transaction.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/fault_injection.h"
#include "support/temp_tree.h"

namespace {

using platform::FileProblem;
using platform::Transaction;
using platform::fault_injection::Action;
using platform::fault_injection::Countdown;
using platform::fault_injection::Operation;
using testing_support::bytes_of;
using testing_support::ScopedDrives;
using testing_support::TempTree;

// The directory's files by name, with their bytes.
using Files = std::map<std::string, std::string>;

// One transaction of the table: the files before, the changes, the files after.
struct Plan {
  const char* what;
  Files before;
  std::function<bool(Transaction&)> stage;
  Files after;
};

const Plan kTwoFiles{"two files",
                     {{"MBOARD.BIN", "old records"}},
                     [](Transaction& t) {
                       return t.save("A:\\BBS\\MBOARD.BIN", bytes_of(std::string(3000, 'r'))) &&
                              t.save("A:\\BBS\\MCHAIN.BIN", bytes_of("chain"));
                     },
                     {{"MBOARD.BIN", std::string(3000, 'r')}, {"MCHAIN.BIN", "chain"}}};

// Three files, one replaced, one new, one removed, and a rename.
const Plan kThreeFiles{"three files and a rename",
                       {{"KZ.BIN", "old system"}, {"OLD.LOG", "log"}, {"A.TXT", "a"}},
                       [](Transaction& t) {
                         return t.save("A:\\BBS\\KZ.BIN", bytes_of("new system")) &&
                                t.save("A:\\BBS\\KZ.DEF", bytes_of("definition")) &&
                                t.remove("A:\\BBS\\OLD.LOG") &&
                                t.rename("A:\\BBS\\A.TXT", "A:\\BBS\\B.TXT");
                       },
                       {{"KZ.BIN", "new system"}, {"KZ.DEF", "definition"}, {"B.TXT", "a"}}};

constexpr Operation kSteps[] = {Operation::open,    Operation::write,  Operation::commit,
                                Operation::replace, Operation::remove, Operation::commit_directory};

class TransactionTest : public testing::Test {
 protected:
  TransactionTest() { tree_.make_directory("a/BBS"); }

  Files files() const {
    Files found;
    for (const auto& entry : std::filesystem::directory_iterator(tree_.path("a/BBS")))
      found[entry.path().filename()] = tree_.read_file("a/BBS/" + entry.path().filename().string());
    return found;
  }
  void set_files(const Files& wanted) const {
    std::filesystem::remove_all(tree_.path("a/BBS"));
    tree_.make_directory("a/BBS");
    for (const auto& [name, bytes] : wanted) tree_.write_file("a/BBS/" + name, bytes);
  }
  static bool run(const Plan& plan) {
    Transaction transaction;
    return plan.stage(transaction) && transaction.commit();
  }

  TempTree tree_;
  ScopedDrives drives_{{{'A', tree_.path("a")}}};
};

// Past the commit point (the undo record gone) only the old bytes are left
// to remove: the first `remove` is the record's, the later ones the old bytes'.
bool past_commit_point(Operation operation, int n) {
  return operation == Operation::remove && n >= 2;
}

TEST_F(TransactionTest, EveryFailureOrStopLeavesEveryFileAsBeforeOrAfter) {
  for (const Plan& plan : {kTwoFiles, kThreeFiles}) {
    set_files(plan.before);
    std::map<Operation, int> calls;
    {
      Countdown counting;
      ASSERT_TRUE(run(plan));
      for (Operation operation : kSteps) calls[operation] = counting.calls(operation);
    }
    ASSERT_EQ(files(), plan.after) << plan.what;
    // Every step of the table is there: each change placed, the undo record
    // and the old bytes removed.
    ASSERT_GE(calls[Operation::replace], 2);
    ASSERT_GE(calls[Operation::remove], 2);
    for (Operation operation : kSteps) {
      for (int n = 1; n <= calls[operation]; ++n) {
        SCOPED_TRACE(std::string(plan.what) + ", operation " +
                     std::to_string(static_cast<int>(operation)) + " #" + std::to_string(n));
        const Files& expected = past_commit_point(operation, n) ? plan.after : plan.before;
        set_files(plan.before);
        {
          Countdown fail(operation, n);
          EXPECT_EQ(run(plan), past_commit_point(operation, n));
          EXPECT_TRUE(fail.fired());
        }
        ASSERT_TRUE(platform::recover_transaction("A:\\BBS"));
        EXPECT_EQ(files(), expected);

        // Killed there instead: the next start takes the commit back.
        set_files(plan.before);
        const pid_t child = fork();
        if (child == 0) {
          Countdown stop(operation, n, Action::end_process);
          run(plan);
          _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), platform::fault_injection::kStoppedExitCode);
        ASSERT_TRUE(platform::recover_transaction("A:\\BBS"));
        EXPECT_EQ(files(), expected);
      }
    }
  }
}

TEST_F(TransactionTest, WithoutItsCommitNothingChanges) {
  set_files(kThreeFiles.before);
  {
    Transaction transaction;
    ASSERT_TRUE(kThreeFiles.stage(transaction));
  }
  EXPECT_EQ(files(), kThreeFiles.before);
  // An exception on the way out is no commit either.
  try {
    Transaction transaction;
    ASSERT_TRUE(kThreeFiles.stage(transaction));
    throw std::runtime_error("refused");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(files(), kThreeFiles.before);
}

// The second file refused: the first is not written, and the result names
// the refused file and why.
TEST_F(TransactionTest, ARefusalOfAnyFileRefusesTheWhole) {
  set_files({{"MBOARD.BIN", "old records"}});
  ASSERT_EQ(symlink("MBOARD.BIN", tree_.path("a/BBS/MCHAIN.BIN").c_str()), 0);
  Transaction transaction;
  EXPECT_TRUE(transaction.save("A:\\BBS\\MBOARD.BIN", bytes_of("new")));
  EXPECT_FALSE(transaction.save("A:\\BBS\\MCHAIN.BIN", bytes_of("chain")));
  EXPECT_FALSE(transaction.commit());
  EXPECT_EQ(transaction.result().problem, FileProblem::link);
  EXPECT_EQ(transaction.result().path, "A:\\BBS\\MCHAIN.BIN");
  EXPECT_EQ(tree_.read_file("a/BBS/MBOARD.BIN"), "old records");
  EXPECT_EQ(files().size(), 2u);
}

// A record without its end line was cut off before anything was placed: it
// goes, and nothing it says is done.
TEST_F(TransactionTest, AnUndoRecordThatIsDamagedOrNamesOtherPlacesIsKeptAside) {
  for (const char* record :
       {"KZTRANS 1\nN ..\\..\\KZ.BIN ~KZ00001.$$$ 1\nEND 00000000\n",
        "KZTRANS 1\nR KZ.BIN ~KZ00001.$$$ 12\nEND 00000000\n", "garbage\nEND 1\n"}) {
    SCOPED_TRACE(record);
    set_files({{"KZ.BIN", "system"}, {"~KZ00001.$$$", "scratch"}, {"~KZTRANS.$$$", record}});
    EXPECT_TRUE(platform::recover_transaction("A:\\BBS"));
    EXPECT_EQ(files(),
              (Files{{"KZ.BIN", "system"}, {"~KZ00001.$$$", "scratch"}, {"~KZTRANS.BAD", record}}));
  }
  set_files({{"KZ.BIN", "system"},
             {"~KZ00001.$$$", "scratch"},
             {"~KZTRANS.$$$", "KZTRANS 1\nN KZ.BIN ~KZ00001.$$$ 12\n"}});
  EXPECT_TRUE(platform::recover_transaction("A:\\BBS"));
  EXPECT_EQ(files(), (Files{{"KZ.BIN", "system"}}));
}

mode_t mode_of(const std::string& path) {
  struct stat status {};
  lstat(path.c_str(), &status);
  return status.st_mode & 07777;
}

uid_t owner_of(const std::string& path) {
  struct stat status {};
  lstat(path.c_str(), &status);
  return status.st_uid;
}

// Run as root on a home of another user: replaced and new files are that
// user's, with their old modes; run as a third user, a file it cannot give
// its owner is refused before anything is written.
TEST_F(TransactionTest, OwnersAndModesAreKept) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  constexpr uid_t kHost = 4321;
  set_files({{"KZ.BIN", "old"}, {"MBOARD.BIN", "old"}});
  const std::string home = tree_.path("a/BBS");
  chmod((home + "/KZ.BIN").c_str(), 0600);
  chmod((home + "/MBOARD.BIN").c_str(), 0640);
  for (const char* name : {"", "/KZ.BIN", "/MBOARD.BIN"})
    ASSERT_EQ(chown((home + name).c_str(), kHost, kHost), 0);
  {
    Transaction transaction;
    ASSERT_TRUE(transaction.save("A:\\BBS\\KZ.BIN", bytes_of("new"), platform::Access::owner_only));
    ASSERT_TRUE(transaction.save("A:\\BBS\\MBOARD.BIN", bytes_of("new")));
    ASSERT_TRUE(transaction.save("A:\\BBS\\MCHAIN.BIN", bytes_of("new")));
    ASSERT_TRUE(transaction.commit());
  }
  for (const char* name : {"/KZ.BIN", "/MBOARD.BIN", "/MCHAIN.BIN"})
    EXPECT_EQ(owner_of(home + name), kHost) << name;
  EXPECT_EQ(mode_of(home + "/KZ.BIN"), 0600u);
  EXPECT_EQ(mode_of(home + "/MBOARD.BIN"), 0640u);

  // Another user, allowed to write in the directory, is refused the files.
  chmod(tree_.root().c_str(), 0755);
  chmod(tree_.path("a").c_str(), 0755);
  chmod(home.c_str(), 0777);
  chmod((home + "/MBOARD.BIN").c_str(), 0666);
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(1234) != 0 || setuid(1234) != 0) _exit(2);
    Transaction transaction;
    const bool refused = !transaction.save("A:\\BBS\\MBOARD.BIN", bytes_of("other")) &&
                         transaction.result().problem == FileProblem::owner_not_kept &&
                         transaction.result().owner == std::to_string(kHost);
    _exit(refused && !transaction.commit() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(tree_.read_file("a/BBS/MBOARD.BIN"), "new");
  EXPECT_EQ(files().size(), 3u);
}

// Another user's process that holds the file cannot be seen through /proc;
// the write lease that the kernel will not grant says it is there, and the
// save is refused.
TEST_F(TransactionTest, AHolderThatCannotBeSeenIsTheKernelsWord) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  constexpr uid_t kSaver = 4321, kOther = 4322;
  set_files({{"ID.DAT", "users"}});
  const std::string home = tree_.path("a/BBS");
  chmod(tree_.root().c_str(), 0755);
  chmod(tree_.path("a").c_str(), 0755);
  for (const char* name : {"", "/ID.DAT"})
    ASSERT_EQ(chown((home + name).c_str(), kSaver, kSaver), 0);
  chmod((home + "/ID.DAT").c_str(), 0644);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    if (setgid(kOther) != 0 || setuid(kOther) != 0) _exit(2);
    const int fd = open((home + "/ID.DAT").c_str(), O_RDONLY);
    (void)!write(ready[1], &fd, sizeof fd);
    pause();
    _exit(0);
  }
  int held = -1;
  ASSERT_EQ(read(ready[0], &held, sizeof held), static_cast<ssize_t>(sizeof held));
  ASSERT_GE(held, 0);
  const pid_t saver = fork();
  if (saver == 0) {
    if (setgid(kSaver) != 0 || setuid(kSaver) != 0) _exit(2);
    Transaction transaction;
    const bool refused = !transaction.save("A:\\BBS\\ID.DAT", bytes_of("new")) &&
                         transaction.result().problem == FileProblem::held_open &&
                         transaction.result().pid == 0;
    _exit(refused ? 0 : 1);
  }
  int status = 0;
  waitpid(saver, &status, 0);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(tree_.read_file("a/BBS/ID.DAT"), "users");
}

}  // namespace
