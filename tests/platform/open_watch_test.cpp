// The watch over a run's files: opens by other processes after it began are
// reported with the process and the file's DOS path; this process's own opens
// and other files of the same directory are not.
#include "platform/open_watch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/temp_tree.h"

namespace {

using testing_support::FileHolder;
using testing_support::ScopedDrives;
using testing_support::TempTree;

TEST(OpenWatch, ReportsTheFirstOtherProcessThatOpensAWatchedFile) {
  TempTree tree;
  tree.write_file("a/BBS/RUN.DAT", "run");
  tree.write_file("a/BBS/OTHER.DAT", "other");
  ScopedDrives drives({{'A', tree.path("a")}});
  platform::OpenWatch watch;
  if (!watch.active()) GTEST_SKIP() << "the kernel grants no watch here";
  watch.watch("A:\\BBS\\RUN.DAT");
  watch.watch("A:\\BBS\\NEW.DAT");  // made after the watch began

  const int own = open(tree.path("a/BBS/RUN.DAT").c_str(), O_RDONLY);
  close(own);
  { const FileHolder other(tree.path("a/BBS/OTHER.DAT")); }
  EXPECT_FALSE(watch.other_opener());

  tree.write_file("a/BBS/NEW.DAT", "new");
  std::optional<platform::FileHolder> opener;
  int pid = 0;
  {
    const FileHolder holder(tree.path("a/BBS/NEW.DAT"));
    pid = holder.pid();
    opener = watch.other_opener();
  }
  ASSERT_TRUE(opener);
  EXPECT_EQ(opener->pid, pid);
  EXPECT_EQ(opener->path, "A:\\BBS\\NEW.DAT");
  EXPECT_FALSE(opener->program.empty());
  // The first one found stays the answer.
  { const FileHolder later(tree.path("a/BBS/RUN.DAT")); }
  EXPECT_EQ(watch.other_opener()->path, "A:\\BBS\\NEW.DAT");
}

TEST(OpenWatch, StoppedKeepsItsAnswerAndWatchesNoMore) {
  TempTree tree;
  tree.write_file("a/BBS/RUN.DAT", "run");
  tree.write_file("a/BBS/LATER.DAT", "later");
  ScopedDrives drives({{'A', tree.path("a")}});
  for (const bool opened_before : {true, false}) {
    platform::OpenWatch watch;
    if (!watch.active()) GTEST_SKIP() << "the kernel grants no watch here";
    watch.watch("A:\\BBS\\RUN.DAT");
    watch.watch("A:\\BBS\\LATER.DAT");
    if (opened_before) {
      const FileHolder holder(tree.path("a/BBS/RUN.DAT"));
    }
    watch.stop();
    { const FileHolder after(tree.path("a/BBS/LATER.DAT")); }
    const std::optional<platform::FileHolder> opener = watch.other_opener();
    EXPECT_EQ(opener.has_value(), opened_before);
    if (opener) {
      EXPECT_EQ(opener->path, "A:\\BBS\\RUN.DAT");
    }
  }
}

}  // namespace
