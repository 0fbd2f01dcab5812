// One program per home: while the home is locked, each of the real programs
// says who holds it and ends with 255 before it reads, draws or writes
// anything; once the lock is let go, the next one starts.
#include "platform/home_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <variant>

#include "platform/open_files.h"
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

}  // namespace
