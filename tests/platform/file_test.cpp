// Files by DOS path: stdio modes, failures, the NUL device, owner-only creation,
// rename without replacing, remove and modification time.
#include "platform/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/temp_tree.h"

namespace {

using platform::Access;
using platform::File;
using testing_support::ScopedDrives;
using testing_support::TempTree;

// A: is ready, B: has no medium (unmapped before C:), C: is mapped to a missing
// directory, D: does not exist.
class FileTest : public testing::Test {
 protected:
  FileTest() { tree_.make_directory("a"); }

  mode_t permissions(std::string_view relative) const {
    struct stat status {};
    stat(tree_.path(relative).c_str(), &status);
    return status.st_mode & 0777;
  }

  TempTree tree_;
  ScopedDrives drives_{{{'A', tree_.path("a")}, {'C', tree_.path("missing")}}};
};

TEST_F(FileTest, ModesActLikeStdio) {
  struct ModeCase {
    const char* mode;
    const char* content;  // after writing "X" into a file holding "abc"
  };
  for (const ModeCase& c :
       {ModeCase{"r+b", "Xbc"}, ModeCase{"wb", "X"}, ModeCase{"w+", "X"}, ModeCase{"ab", "abcX"},
        ModeCase{"a+t", "abcX"}, ModeCase{"rb", "abc"}}) {
    SCOPED_TRACE(c.mode);
    tree_.write_file("a/DATA.BIN", "abc");
    auto file = File::open("A:\\data.bin", c.mode);
    ASSERT_TRUE(file);
    file->write("X", 1);
    file->close();
    EXPECT_EQ(tree_.read_file("a/DATA.BIN"), c.content);
  }
}

TEST_F(FileTest, OpenFailsWithoutFileOrDrive) {
  tree_.make_directory("a/DIR");
  struct FailCase {
    const char* dos_path;
    const char* mode;
  };
  for (const FailCase& c : {FailCase{"A:\\MISSING.TXT", "rb"}, FailCase{"A:\\DIR", "rb"},
                            FailCase{"A:\\NODIR\\NEW.TXT", "wb"}, FailCase{"A:\\NEW.TXT", "q"},
                            FailCase{"B:\\NEW.TXT", "wb"}, FailCase{"C:\\NEW.TXT", "wb"},
                            FailCase{"D:\\NEW.TXT", "wb"}, FailCase{"D:\\NUL", "rb"}}) {
    SCOPED_TRACE(c.dos_path);
    EXPECT_FALSE(File::open(c.dos_path, c.mode));
  }
}

TEST_F(FileTest, NulDeviceOpensOnAReadyDrive) {
  auto input = File::open("A:\\NUL", "rb");
  ASSERT_TRUE(input);
  EXPECT_EQ(input->get(), EOF);
  EXPECT_TRUE(input->eof());

  auto output = File::open("a:\\nul", "wb");
  ASSERT_TRUE(output);
  EXPECT_EQ(output->write("abc", 3), 3u);
  EXPECT_TRUE(output->commit());
  EXPECT_TRUE(output->close());
  EXPECT_FALSE(tree_.exists("a/nul"));
}

TEST_F(FileTest, OwnerOnlyAppliesToNewFilesOnly) {
  auto created = File::open("A:\\KZ.BIN", "wb", Access::owner_only);
  ASSERT_TRUE(created);
  EXPECT_TRUE(created->close());
  EXPECT_EQ(permissions("a/KZ.BIN"), 0600u);

  tree_.write_file("a/ID.DAT", "old");
  chmod(tree_.path("a/ID.DAT").c_str(), 0644);
  for (const char* mode : {"wb", "r+b", "a+b"}) {
    SCOPED_TRACE(mode);
    auto existing = File::open("A:\\ID.DAT", mode, Access::owner_only);
    ASSERT_TRUE(existing);
    EXPECT_TRUE(existing->close());
    EXPECT_EQ(permissions("a/ID.DAT"), 0644u);
  }
}

TEST_F(FileTest, SizeCountsBufferedBytesAndKeepsPosition) {
  auto file = File::open("A:\\NEW.BIN", "w+b");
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

  EXPECT_TRUE(platform::rename_file("a:\\old.txt", "A:\\Other.txt"));
  EXPECT_FALSE(tree_.exists("a/OLD.TXT"));
  EXPECT_EQ(tree_.read_file("a/Other.txt"), "old");
  EXPECT_FALSE(platform::rename_file("A:\\OLD.TXT", "A:\\THIRD.TXT"));
  EXPECT_FALSE(platform::rename_file("A:\\OTHER.TXT", "B:\\OTHER.TXT"));
}

TEST_F(FileTest, RemoveAndModificationTime) {
  tree_.write_file("a/LOG.TXT", "x");
  const timeval times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimes(tree_.path("a/LOG.TXT").c_str(), times), 0);
  EXPECT_EQ(platform::modification_time("A:\\log.txt"), 1000000000);

  EXPECT_TRUE(platform::remove_file("A:\\Log.Txt"));
  EXPECT_FALSE(tree_.exists("a/LOG.TXT"));
  EXPECT_EQ(platform::modification_time("A:\\LOG.TXT"), std::nullopt);
  EXPECT_FALSE(platform::remove_file("A:\\LOG.TXT"));
  EXPECT_EQ(platform::modification_time("B:\\LOG.TXT"), std::nullopt);
}

}  // namespace
