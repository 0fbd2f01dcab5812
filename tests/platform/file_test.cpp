// Files by DOS path: intents, failures, the NUL device, owner-only creation,
// rename without replacing, remove and modification time.
#include "platform/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/temp_tree.h"

namespace {

using platform::Access;
using platform::File;
using platform::Intent;
using testing_support::ScopedDrives;
using testing_support::TempTree;

// A: is ready, B: has no medium (unmapped before C:), C: is mapped to a missing
// directory, D: does not exist.
class FileTest : public testing::Test {
 protected:
  // The members are built before this body runs, so A: is mapped before its directory exists; it
  // only has to be there by the first open.
  FileTest() { tree_.make_directory("a"); }

  // The mask drops the file type bits, so a regular file's 0100600 compares as 0600.
  mode_t permissions(std::string_view relative) const {
    struct stat status {};
    stat(tree_.path(relative).c_str(), &status);
    return status.st_mode & 0777;
  }

  // Declared before drives_, whose initializer calls tree_.path(), and therefore also destroyed
  // after it.
  TempTree tree_;
  ScopedDrives drives_{{{'A', tree_.path("a")}, {'C', tree_.path("missing")}}};
};

// Each intent writes one byte twice: into a file holding "abc", then to a name that is not there.
// A write at offset 0 gives "Xbc", one at the end gives "abcX", and a truncating open would give
// "X".
TEST_F(FileTest, NoIntentTruncates) {
  struct IntentCase {
    Intent intent;
    const char* content;  // after writing "X" into a file holding "abc"
    const char* created;  // after writing "X" where there was no file; null: not opened
  };
  for (const IntentCase& c :
       {IntentCase{Intent::read, "abc", nullptr}, IntentCase{Intent::update, "Xbc", nullptr},
        IntentCase{Intent::create_when_missing, "Xbc", "X"},
        IntentCase{Intent::append, "abcX", "X"}}) {
    SCOPED_TRACE(static_cast<int>(c.intent));
    tree_.write_file("a/DATA.BIN", "abc");
    // The lower-case name has to find DATA.BIN; a second file created beside it would leave "abc"
    // in the one read back below.
    auto file = File::open("A:\\data.bin", c.intent);
    ASSERT_TRUE(file);
    // The result is not checked because the read intent takes this path too, and there the content
    // must stay "abc".
    file->write("X", 1);
    // Written bytes may still be buffered, so the file is closed before the tree is read.
    file->close();
    EXPECT_EQ(tree_.read_file("a/DATA.BIN"), c.content);

    auto created = File::open("A:\\NEW.BIN", c.intent);
    EXPECT_EQ(created != nullptr, c.created != nullptr);
    if (created) {
      created->write("X", 1);
      created->close();
      EXPECT_EQ(tree_.read_file("a/NEW.BIN"), c.created);
      // The next intent must meet a missing file again, or it would be tested as an open of an
      // existing one.
      std::filesystem::remove(tree_.path("a/NEW.BIN"));
    }
  }
}

TEST_F(FileTest, OpensNoLinkAndNothingButRegularFiles) {
  tree_.make_directory("outside");
  tree_.write_file("outside/SECRET.BIN", "outside");
  tree_.write_file("a/REAL.BIN", "real");
  tree_.make_directory("a/SUB");
  tree_.write_file("a/SUB/IN.BIN", "in");
  ASSERT_EQ(symlink("REAL.BIN", tree_.path("a/LINK.BIN").c_str()), 0);
  ASSERT_EQ(symlink(tree_.path("outside").c_str(), tree_.path("a/AWAY").c_str()), 0);
  ASSERT_EQ(symlink("../outside", tree_.path("a/UP").c_str()), 0);
  ASSERT_EQ(symlink("SUB", tree_.path("a/NEAR").c_str()), 0);
  ASSERT_EQ(mkfifo(tree_.path("a/PIPE").c_str(), 0600), 0);
  struct RefusalCase {
    const char* dos_path;
    platform::FileProblem problem;
  };
  for (const RefusalCase& c :
       {RefusalCase{"A:\\LINK.BIN", platform::FileProblem::link},
        RefusalCase{"A:\\AWAY\\SECRET.BIN", platform::FileProblem::outside_drive},
        RefusalCase{"A:\\UP\\SECRET.BIN", platform::FileProblem::outside_drive},
        RefusalCase{"A:\\AWAY\\NEW.BIN", platform::FileProblem::outside_drive},
        RefusalCase{"A:\\PIPE", platform::FileProblem::not_regular},
        RefusalCase{"A:\\SUB", platform::FileProblem::not_regular}}) {
    for (Intent intent : {Intent::read, Intent::update, Intent::create_when_missing}) {
      SCOPED_TRACE(std::string(c.dos_path) + " " + std::to_string(static_cast<int>(intent)));
      EXPECT_FALSE(File::open(c.dos_path, intent));
      EXPECT_EQ(platform::last_save_problem().problem, c.problem);
    }
  }
  EXPECT_EQ(tree_.read_file("a/REAL.BIN"), "real");
  EXPECT_EQ(tree_.read_file("outside/SECRET.BIN"), "outside");
  EXPECT_FALSE(tree_.exists("outside/NEW.BIN"));
  // A link that stays on the drive leads on.
  EXPECT_TRUE(File::open("A:\\NEAR\\IN.BIN", Intent::update));
}

// The failures fall into three groups: no such file or directory, a directory in place of a file,
// and a drive that is not ready or does not exist. D:\NUL shows that even the device name needs an
// existing drive.
TEST_F(FileTest, OpenFailsWithoutFileOrDrive) {
  tree_.make_directory("a/DIR");
  struct FailCase {
    const char* dos_path;
    Intent intent;
  };
  for (const FailCase& c :
       {FailCase{"A:\\MISSING.TXT", Intent::read}, FailCase{"A:\\MISSING.TXT", Intent::update},
        FailCase{"A:\\DIR", Intent::read},
        FailCase{"A:\\NODIR\\NEW.TXT", Intent::create_when_missing},
        FailCase{"B:\\NEW.TXT", Intent::create_when_missing},
        FailCase{"C:\\NEW.TXT", Intent::create_when_missing},
        FailCase{"D:\\NEW.TXT", Intent::create_when_missing}, FailCase{"D:\\NUL", Intent::read}}) {
    SCOPED_TRACE(c.dos_path);
    EXPECT_FALSE(File::open(c.dos_path, c.intent));
  }
  // The update intent opens for writing but must not create what it misses.
  EXPECT_FALSE(tree_.exists("a/MISSING.TXT"));
}

TEST_F(FileTest, NulDeviceOpensOnAReadyDrive) {
  auto input = File::open("A:\\NUL", Intent::read);
  ASSERT_TRUE(input);
  // The end is met by this read, so eof() is asked only afterwards.
  EXPECT_EQ(input->get(), EOF);
  EXPECT_TRUE(input->eof());

  auto output = File::open("a:\\nul", Intent::create_when_missing);
  ASSERT_TRUE(output);
  EXPECT_EQ(output->write("abc", 3), 3u);
  EXPECT_TRUE(output->commit());
  EXPECT_TRUE(output->close());
  // The bytes were accepted and dropped; no ordinary file of that name may appear.
  EXPECT_FALSE(tree_.exists("a/nul"));
}

// Here owner_only is a creation mode and leaves an existing file's permissions alone, unlike a
// whole-file save with the same access, which tightens them.
TEST_F(FileTest, OwnerOnlyAppliesToNewFilesOnly) {
  auto created = File::open("A:\\KZ.BIN", Intent::create_when_missing, Access::owner_only);
  ASSERT_TRUE(created);
  EXPECT_TRUE(created->close());
  EXPECT_EQ(permissions("a/KZ.BIN"), 0600u);

  tree_.write_file("a/ID.DAT", "old");
  // Set explicitly, since the mode of a newly written file depends on the umask.
  chmod(tree_.path("a/ID.DAT").c_str(), 0644);
  for (Intent intent : {Intent::update, Intent::create_when_missing, Intent::append}) {
    SCOPED_TRACE(static_cast<int>(intent));
    auto existing = File::open("A:\\ID.DAT", intent, Access::owner_only);
    ASSERT_TRUE(existing);
    EXPECT_TRUE(existing->close());
    EXPECT_EQ(permissions("a/ID.DAT"), 0644u);
  }
}

// After seek(1), get() returns 'e' and moves to offset 2. If size() left the position at the end,
// the next get() would not return the 'l' found there.
TEST_F(FileTest, SizeCountsBufferedBytesAndKeepsPosition) {
  auto file = File::open("A:\\NEW.BIN", Intent::create_when_missing);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->write("hello", 5), 5u);
  EXPECT_EQ(file->size(), 5);
  EXPECT_EQ(file->tell(), 5);
  ASSERT_TRUE(file->seek(1));
  EXPECT_EQ(file->get(), 'e');
  EXPECT_EQ(file->size(), 5);
  EXPECT_EQ(file->get(), 'l');
  EXPECT_TRUE(file->commit());
}

TEST_F(FileTest, RenameNeverReplacesATarget) {
  tree_.write_file("a/OLD.TXT", "old");
  tree_.write_file("a/NEW.TXT", "new");
  EXPECT_FALSE(platform::rename_file("A:\\OLD.TXT", "A:\\NEW.TXT"));
  EXPECT_FALSE(platform::rename_file("A:\\old.txt", "A:\\New.Txt"));  // same file in DOS case
  EXPECT_EQ(tree_.read_file("a/OLD.TXT"), "old");
  EXPECT_EQ(tree_.read_file("a/NEW.TXT"), "new");

  // The source is matched without regard to case, while a target that matches nothing is created
  // with its case as written.
  EXPECT_TRUE(platform::rename_file("a:\\old.txt", "A:\\Other.txt"));
  EXPECT_FALSE(tree_.exists("a/OLD.TXT"));
  EXPECT_EQ(tree_.read_file("a/Other.txt"), "old");
  EXPECT_FALSE(platform::rename_file("A:\\OLD.TXT", "A:\\THIRD.TXT"));
  // OTHER.TXT does match Other.txt, so it is the target drive without medium that makes this fail.
  EXPECT_FALSE(platform::rename_file("A:\\OTHER.TXT", "B:\\OTHER.TXT"));
}

TEST_F(FileTest, RemoveAndModificationTime) {
  tree_.write_file("a/LOG.TXT", "x");
  // The first entry is the access time, the second the modification time that is read back.
  const timeval times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimes(tree_.path("a/LOG.TXT").c_str(), times), 0);
  EXPECT_EQ(platform::modification_time("A:\\log.txt"), 1000000000);

  EXPECT_TRUE(platform::remove_file("A:\\Log.Txt"));
  EXPECT_FALSE(tree_.exists("a/LOG.TXT"));
  // A missing file yields no value, which keeps it apart from a file dated 0.
  EXPECT_EQ(platform::modification_time("A:\\LOG.TXT"), std::nullopt);
  EXPECT_FALSE(platform::remove_file("A:\\LOG.TXT"));
  EXPECT_EQ(platform::modification_time("B:\\LOG.TXT"), std::nullopt);
}

}  // namespace
