// One program per home: while the home is locked, each of the real programs
// says who holds it and ends with 255 before it reads, draws or writes
// anything; once the lock is let go, the next one starts.
#include "platform/home_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <variant>

#include "platform/open_files.h"
#include "platform/safe_save.h"
#include "support/temp_tree.h"

namespace {

using testing_support::read_host_file;
using testing_support::TempTree;

struct ProgramRun {
  int exit_code = -1;
  std::string output;
};

// Runs `command` in `home` (also KZ_HOME), without a terminal, output in Shift-JIS.
ProgramRun run_in(const TempTree& tree, const std::string& command) {
  const std::string output = tree.path(".stdout");
  const std::string line = "cd '" + tree.root() + "' && env -u KZ_DRIVE_A KZ_HOME='" + tree.root() +
                           "' LC_ALL=C TERM=dumb " + command + " > '" + output +
                           "' 2>&1 < /dev/null";
  const int status = std::system(line.c_str());
  ProgramRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_host_file(output)};
  std::remove(output.c_str());
  return run;
}

TEST(HomeLock, EveryProgramOnALockedHomeNamesTheHolder) {
  TempTree home;
  home.write_file("KZ.DEF", "NETNAME here\n");
  auto lock = platform::lock_home(home.root());
  ASSERT_TRUE(std::holds_alternative<platform::HomeLock>(lock));
  const std::string holder = " は " + platform::program_name(getpid()) + " (プロセス番号 " +
                             std::to_string(getpid()) + ") が使用中です\n";
  for (const std::string& program :
       {std::string(KZS_PATH), std::string(KZM_PATH), std::string(KZDEFCV_PATH) + " -c s"}) {
    SCOPED_TRACE(program);
    const ProgramRun run = run_in(home, program);
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_TRUE(run.output.ends_with(holder)) << run.output;
  }
  EXPECT_FALSE(home.exists("KZ.BIN"));

  lock = platform::HomeLock(-1);
  const ProgramRun unlocked = run_in(home, std::string(KZDEFCV_PATH) + " -c s");
  EXPECT_EQ(unlocked.exit_code, 0) << unlocked.output;
  EXPECT_TRUE(home.exists("KZ.BIN"));
}

// A program that holds its home shared (KZS at its menus) turns the lock
// exclusive at its first save; while a reader holds the home too, the save
// is refused as a file held open by that reader, and nothing is written.
TEST(HomeLock, ASharedHolderTurnsExclusiveAtItsFirstSave) {
  TempTree tree;
  tree.make_directory("a/BBS");
  testing_support::ScopedDrives drives({{'A', tree.path("a")}});
  auto lock = platform::lock_home(tree.path("a/BBS"), platform::LockMode::shared);
  ASSERT_TRUE(std::holds_alternative<platform::HomeLock>(lock));
  platform::turn_exclusive_before_writes(&std::get<platform::HomeLock>(lock));
  // Another reader, as "KZM list" would be.
  const std::string home = tree.path("a/BBS");
  const pid_t reader = fork();
  if (reader == 0) {
    setpgid(0, 0);  // flock and its sleep, ended together below
    // -o: the lock is flock's own, not its sleep's, so that it is gone once
    // flock has been waited for.
    execlp("flock", "flock", "-o", "-s", home.c_str(), "sleep", "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(reader, 0);
  usleep(300'000);
  const std::uint8_t bytes[] = {1, 2, 3};
  EXPECT_FALSE(platform::save_whole_file("A:\\BBS\\KZ.BIN", bytes));
  EXPECT_EQ(platform::last_save_problem().problem, platform::FileProblem::held_open);
  EXPECT_EQ(platform::last_save_problem().pid, reader);
  EXPECT_FALSE(tree.exists("a/BBS/KZ.BIN"));
  kill(-reader, SIGTERM);
  waitpid(reader, nullptr, 0);
  EXPECT_TRUE(platform::save_whole_file("A:\\BBS\\KZ.BIN", bytes));
  EXPECT_TRUE(tree.exists("a/BBS/KZ.BIN"));
  platform::turn_exclusive_before_writes(nullptr);
}

}  // namespace
