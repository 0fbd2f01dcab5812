// The save service: a failure or a stop at any step leaves the old file byte
// for byte and no scratch file; refusals of links, non-files, links leading off
// the drive and files held open by another process; permissions; kept copies
// and the replacing rename; the home lock.
#include "platform/safe_save.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <variant>

#include "platform/fault_injection.h"
#include "platform/home_lock.h"
#include "platform/open_files.h"
#include "support/temp_tree.h"

namespace {

using platform::Access;
using platform::FileProblem;
using platform::fault_injection::Action;
using platform::fault_injection::Countdown;
using platform::fault_injection::Operation;
using testing_support::bytes_of;
using testing_support::ScopedDrives;
using testing_support::TempTree;

class SafeSaveTest : public testing::Test {
 protected:
  SafeSaveTest() {
    tree_.make_directory("a/BBS");
    tree_.make_directory("outside");
  }
  // lstat reports on the name itself, so a link is not mistaken for its target. The wider mask
  // also shows set-id and sticky bits: 0600 here means that none of them is set.
  mode_t permissions(std::string_view relative) const {
    struct stat status {};
    lstat(tree_.path(relative).c_str(), &status);
    return status.st_mode & 07777;
  }
  // The names in a/BBS besides the given one.
  std::vector<std::string> others(const std::string& name) const {
    // Scratch files left by a save show up in this list, so an empty result means that nothing
    // remains beside the target.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(tree_.path("a/BBS")))
      if (entry.path().filename() != name) names.push_back(entry.path().filename());
    return names;
  }

  TempTree tree_;
  ScopedDrives drives_{{{'A', tree_.path("a")}}};
};

// Each step is tried over an old file and without one, first as a reported failure in this
// process, then as a sudden end in a forked child.
TEST_F(SafeSaveTest, EveryFailedOrStoppedStepLeavesTheOldFile) {
  // The length and content differ from "old bytes", so a cut or mixed file equals neither accepted
  // result.
  const std::string new_bytes(5000, 'n');
  for (Operation operation : {Operation::open, Operation::write, Operation::commit,
                              Operation::replace, Operation::commit_directory}) {
    for (bool existed : {true, false}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(operation)) + (existed ? " over" : " new"));
      // The child of the previous round may have put the new file in place, so the starting state
      // is made afresh.
      std::filesystem::remove(tree_.path("a/BBS/KZ.BIN"));
      if (existed) tree_.write_file("a/BBS/KZ.BIN", "old bytes");
      {
        // Armed for the first operation of this kind, and only within this block, so the checks
        // and the child start without it.
        Countdown fail(operation, 1);
        EXPECT_FALSE(platform::save_whole_file("A:\\BBS\\KZ.BIN", bytes_of(new_bytes)));
        // Shows that the save got as far as this step; otherwise a failure for some other reason
        // would pass for the one under test.
        EXPECT_TRUE(fail.fired());
      }
      // A missing file reads as "" below, just like an empty one, so existence is compared
      // separately.
      EXPECT_EQ(tree_.exists("a/BBS/KZ.BIN"), existed);
      EXPECT_EQ(tree_.read_file("a/BBS/KZ.BIN"), existed ? "old bytes" : "");
      EXPECT_TRUE(others("KZ.BIN").empty());

      // Killed there instead: the target is whole, old or new, never cut.
      const pid_t child = fork();
      if (child == 0) {
        // The child starts from the state the failed save left behind, which the checks above have
        // just confirmed.
        Countdown stop(operation, 1, Action::end_process);
        platform::save_whole_file("A:\\BBS\\KZ.BIN", bytes_of(new_bytes));
        // Reached only if the stop did not end the process; the parent then sees exit code 0 in
        // place of the stop's own code.
        _exit(0);
      }
      int status = 0;
      waitpid(child, &status, 0);
      EXPECT_EQ(WEXITSTATUS(status), platform::fault_injection::kStoppedExitCode);
      const std::string after = tree_.read_file("a/BBS/KZ.BIN");
      // Both results are right: a stop before the replacement leaves the old state, a stop after
      // it the new bytes.
      EXPECT_TRUE(after == (existed ? "old bytes" : "") || after == new_bytes);
      // A killed process cannot clean up after itself. Its scratch files are removed here so that
      // the next round's check for leftovers starts from an empty list.
      for (const std::string& name : others("KZ.BIN"))
        std::filesystem::remove(tree_.path("a/BBS/" + name));
    }
  }
  // Unarmed, the save goes through and leaves nothing beside the file.
  ASSERT_TRUE(platform::save_whole_file("A:\\BBS\\kz.bin", bytes_of(new_bytes)));
  // The save was asked for as kz.bin, so it must have replaced KZ.BIN and not made a second file.
  EXPECT_EQ(tree_.read_file("a/BBS/KZ.BIN"), new_bytes);
  EXPECT_TRUE(others("KZ.BIN").empty());
}

// The target keeps its old bytes while the save is being written, and leaving the block without a
// commit drops the new ones together with the scratch file.
TEST_F(SafeSaveTest, StreamedSaveReplacesOnlyWhenCommitted) {
  tree_.write_file("a/BBS/MESS.DEF", "old");
  {
    auto save = platform::SafeSave::begin("A:\\BBS\\MESS.DEF");
    ASSERT_TRUE(save);
    EXPECT_EQ(save->file().write("new", 3), 3u);
    EXPECT_EQ(tree_.read_file("a/BBS/MESS.DEF"), "old");
  }  // abandoned
  EXPECT_EQ(tree_.read_file("a/BBS/MESS.DEF"), "old");
  EXPECT_TRUE(others("MESS.DEF").empty());
}

TEST_F(SafeSaveTest, RefusesLinksNonFilesAndFilesHeldOpen) {
  tree_.write_file("outside/KZ.BIN", "outside");
  tree_.write_file("a/BBS/REAL.BIN", "real");
  tree_.write_file("a/BBS/HELD.BIN", "held");
  ASSERT_EQ(symlink("REAL.BIN", tree_.path("a/BBS/KZ.BIN").c_str()), 0);
  ASSERT_EQ(symlink(tree_.path("outside/KZ.BIN").c_str(), tree_.path("a/BBS/KZ.DEF").c_str()), 0);
  ASSERT_EQ(symlink(tree_.path("outside").c_str(), tree_.path("a/BBS/AWAY").c_str()), 0);
  tree_.make_directory("a/BBS/CHANNEL.BIN");
  testing_support::FileHolder holder(tree_.path("a/BBS/HELD.BIN"));
  struct RefusalCase {
    const char* dos_path;
    FileProblem problem;
  };
  for (const RefusalCase& c : {RefusalCase{"A:\\BBS\\KZ.BIN", FileProblem::link},
                               RefusalCase{"A:\\BBS\\KZ.DEF", FileProblem::link},
                               RefusalCase{"A:\\BBS\\CHANNEL.BIN", FileProblem::not_regular},
                               RefusalCase{"A:\\BBS\\AWAY\\KZ.BIN", FileProblem::outside_drive},
                               RefusalCase{"A:\\BBS\\HELD.BIN", FileProblem::held_open}}) {
    SCOPED_TRACE(c.dos_path);
    EXPECT_FALSE(platform::save_whole_file(c.dos_path, bytes_of("new")));
    EXPECT_EQ(platform::last_save_problem().problem, c.problem);
    EXPECT_EQ(platform::last_save_problem().path, c.dos_path);
  }
  EXPECT_EQ(platform::last_save_problem().pid, holder.pid());
  EXPECT_FALSE(platform::last_save_problem().program.empty());
  EXPECT_EQ(tree_.read_file("a/BBS/REAL.BIN"), "real");
  EXPECT_EQ(tree_.read_file("outside/KZ.BIN"), "outside");
  EXPECT_EQ(tree_.read_file("a/BBS/HELD.BIN"), "held");

  const auto found = platform::find_other_holder({"A:\\BBS\\REAL.BIN", "A:\\BBS\\held.bin"});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->pid, holder.pid());
  EXPECT_EQ(found->path, "A:\\BBS\\held.bin");
  EXPECT_FALSE(platform::find_other_holder({"A:\\BBS\\REAL.BIN", "A:\\BBS\\NONE.BIN"}));
}

// The kernel's word spares the walk of /proc only when nobody, this process
// included, has the file open; a snapshot made before still refuses a held file.
TEST_F(SafeSaveTest, OnlyAFileNobodyHasOpenSkipsTheLookThroughProc) {
  tree_.write_file("a/BBS/FREE.BIN", "free");
  tree_.write_file("a/BBS/HELD.BIN", "held");
  tree_.write_file("a/BBS/MINE.BIN", "mine");
  const int directory = open(tree_.path("a/BBS").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  testing_support::FileHolder holder(tree_.path("a/BBS/HELD.BIN"));
  const int mine = open(tree_.path("a/BBS/MINE.BIN").c_str(), O_RDONLY);
  EXPECT_TRUE(platform::detail::surely_not_open(directory, "FREE.BIN"));
  EXPECT_FALSE(platform::detail::surely_not_open(directory, "HELD.BIN"));
  EXPECT_FALSE(platform::detail::surely_not_open(directory, "MINE.BIN"));
  EXPECT_FALSE(platform::detail::surely_not_open(directory, "NONE.BIN"));
  close(mine);
  close(directory);

  const platform::OpenFilesSnapshot snapshot;
  EXPECT_TRUE(platform::save_whole_file("A:\\BBS\\FREE.BIN", bytes_of("new")));
  EXPECT_FALSE(platform::save_whole_file("A:\\BBS\\HELD.BIN", bytes_of("new")));
  EXPECT_EQ(platform::last_save_problem().problem, FileProblem::held_open);
  EXPECT_EQ(platform::last_save_problem().pid, holder.pid());
  EXPECT_EQ(tree_.read_file("a/BBS/FREE.BIN"), "new");
  EXPECT_EQ(tree_.read_file("a/BBS/HELD.BIN"), "held");
}

// A save puts a new file in the place of the old one, so the old mode has to be carried over: 0640
// stays 0640. With owner_only the result is 0600, whether the file existed with 0644 or is new.
TEST_F(SafeSaveTest, SecretsBecomeOwnerOnlyOthersKeepTheirMode) {
  tree_.write_file("a/BBS/KZ.DEF", "old");
  chmod(tree_.path("a/BBS/KZ.DEF").c_str(), 0644);
  tree_.write_file("a/BBS/MESS.DEF", "old");
  chmod(tree_.path("a/BBS/MESS.DEF").c_str(), 0640);
  ASSERT_TRUE(platform::save_whole_file("A:\\BBS\\KZ.DEF", bytes_of("new"), Access::owner_only));
  ASSERT_TRUE(platform::save_whole_file("A:\\BBS\\MESS.DEF", bytes_of("new")));
  ASSERT_TRUE(platform::save_whole_file("A:\\BBS\\ID.DAT", bytes_of("new"), Access::owner_only));
  EXPECT_EQ(permissions("a/BBS/KZ.DEF"), 0600u);
  EXPECT_EQ(permissions("a/BBS/MESS.DEF"), 0640u);
  EXPECT_EQ(permissions("a/BBS/ID.DAT"), 0600u);
}

TEST_F(SafeSaveTest, KeptCopiesPutBackByTheReplacingRename) {
  tree_.write_file("a/BBS/ID.DAT", "before");
  const timeval times[2] = {{1000000000, 0}, {1000000000, 0}};
  utimes(tree_.path("a/BBS/ID.DAT").c_str(), times);
  for (platform::Keep keep : {platform::Keep::link_when_possible, platform::Keep::copy}) {
    SCOPED_TRACE(static_cast<int>(keep));
    ASSERT_TRUE(platform::keep_copy("A:\\BBS\\ID.DAT", "A:\\BBS\\ID.KEP", keep));
    EXPECT_FALSE(platform::keep_copy("A:\\BBS\\ID.DAT", "A:\\BBS\\ID.KEP", keep));  // exists
    EXPECT_EQ(platform::modification_time("A:\\BBS\\ID.KEP"), 1000000000);
    ASSERT_TRUE(platform::save_whole_file("A:\\BBS\\ID.DAT", bytes_of("after")));
    EXPECT_EQ(tree_.read_file("a/BBS/ID.KEP"), "before");
    ASSERT_TRUE(platform::replace_file("A:\\BBS\\ID.KEP", "A:\\BBS\\ID.DAT"));
    EXPECT_EQ(tree_.read_file("a/BBS/ID.DAT"), "before");
    EXPECT_TRUE(others("ID.DAT").empty());
  }
  ASSERT_EQ(symlink("ID.DAT", tree_.path("a/BBS/LINK.DAT").c_str()), 0);
  EXPECT_FALSE(platform::keep_copy("A:\\BBS\\LINK.DAT", "A:\\BBS\\ID.KEP"));
  EXPECT_FALSE(platform::replace_file("A:\\BBS\\LINK.DAT", "A:\\BBS\\ID.DAT"));
  EXPECT_EQ(tree_.read_file("a/BBS/ID.DAT"), "before");
}

TEST_F(SafeSaveTest, HomeLockNamesItsHolder) {
  auto first = platform::lock_home(tree_.path("a/BBS"));
  ASSERT_TRUE(std::holds_alternative<platform::HomeLock>(first));
  EXPECT_TRUE(std::get<platform::HomeLock>(first).held());
  // The second attempt comes from the same process and must still be refused; an fcntl record
  // lock, which belongs to the process, would have been granted again.
  auto second = platform::lock_home(tree_.path("a/BBS"));
  ASSERT_TRUE(std::holds_alternative<platform::LockHolder>(second));
  EXPECT_EQ(std::get<platform::LockHolder>(second).pid, getpid());
  EXPECT_EQ(std::get<platform::LockHolder>(second).program, platform::program_name(getpid()));
  // Assigning an empty lock over the held one releases it, as the next attempt shows by
  // succeeding.
  first = platform::HomeLock(-1);  // let go
  EXPECT_TRUE(std::holds_alternative<platform::HomeLock>(platform::lock_home(tree_.path("a/BBS"))));
  EXPECT_TRUE(std::filesystem::is_empty(tree_.path("a/BBS")));  // no lock file
}

}  // namespace
