// Names found in another case through the remembered directory listings: a
// change made from outside is seen by the next lookup, and the file layer's
// own creates, renames and removes keep the listing right without reading the
// directory again.
#include "platform/directory_listing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/directory_hold.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/file_state.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScopedCurrentDirectory;
using testing_support::ScopedDrives;
using testing_support::TempTree;

std::string resolve(const std::string& dos_path) {
  return platform::resolve_dos_path(dos_path).path;
}

void create(const std::string& path) {
  std::ofstream(path, std::ios::binary).put('x');
}

struct OutsideCase {
  const char* what;
  std::vector<const char*> files;  // in the directory of drive B:
  const char* looked_up;           // before the change, under B:
  const char* found;               // what that lookup gives, under the directory
  void (*change)(const std::string& directory);
  std::vector<std::pair<const char*, const char*>> after;  // lookups after the change
};

const OutsideCase outside_cases[] = {
    {"created after a lookup missed it",
     {"Old.txt"},
     "NEW.TXT",
     "NEW.TXT",
     [](const std::string& d) { create(d + "/New.txt"); },
     {{"new.TXT", "New.txt"}}},
    {"created ahead of the name found, in byte order",
     {"Mixed"},
     "MIXED",
     "Mixed",
     [](const std::string& d) { create(d + "/MIXEd"); },
     {{"mixed", "MIXEd"}}},
    {"renamed with rename(2)",
     {"Old.txt"},
     "OLD.TXT",
     "Old.txt",
     [](const std::string& d) {
       std::rename((d + "/Old.txt").c_str(), (d + "/Fresh.Txt").c_str());
     },
     {{"FRESH.TXT", "Fresh.Txt"}, {"old.txt", "old.txt"}}},
    {"removed",
     {"Gone.txt"},
     "GONE.TXT",
     "Gone.txt",
     [](const std::string& d) { fs::remove(d + "/Gone.txt"); },
     {{"GONE.TXT", "GONE.TXT"}}},
    {"removed, another of the name left",
     {"Gone.txt", "gone.TXT"},
     "GONE.TXT",
     "Gone.txt",
     [](const std::string& d) { fs::remove(d + "/Gone.txt"); },
     {{"GONE.TXT", "gone.TXT"}}},
    {"directory replaced by another of its name",
     {"Sub/Name.txt"},
     "SUB\\NAME.TXT",
     "Sub/Name.txt",
     [](const std::string& d) {
       fs::rename(d + "/Sub", d + "/Before");
       fs::create_directory(d + "/Sub");
       create(d + "/Sub/Other.txt");
     },
     {{"SUB\\NAME.TXT", "Sub/NAME.TXT"}, {"sub\\other.TXT", "Sub/Other.txt"}}},
};

void fill(const TempTree& tree, const OutsideCase& c) {
  tree.make_directory("b");
  for (const char* file : c.files) tree.write_file(std::string("b/") + file, "");
}

void run_case(const OutsideCase& c, const std::string& directory) {
  ScopedDrives drives({{'B', directory}});
  EXPECT_EQ(resolve(std::string("B:\\") + c.looked_up), directory + "/" + c.found);
  c.change(directory);
  for (const auto& [looked_up, found] : c.after)
    EXPECT_EQ(resolve(std::string("B:\\") + looked_up), directory + "/" + found) << looked_up;
}

TEST(DirectoryListing, SeesChangesFromOutside) {
  // Every case runs on a directory whose times have settled, so that its
  // listing is trusted until they move, and on one just filled.
  std::vector<std::unique_ptr<TempTree>> settled;
  for (const OutsideCase& c : outside_cases) {
    settled.push_back(std::make_unique<TempTree>());
    fill(*settled.back(), c);
  }
  usleep(200000);
  for (std::size_t i = 0; i < std::size(outside_cases); ++i) {
    const OutsideCase& c = outside_cases[i];
    SCOPED_TRACE(c.what);
    {
      SCOPED_TRACE("settled directory");
      run_case(c, settled[i]->path("b"));
    }
    TempTree fresh;
    fill(fresh, c);
    SCOPED_TRACE("fresh directory");
    run_case(c, fresh.path("b"));
  }
}

TEST(DirectoryListing, FollowsTheFileLayersChangesWithoutReadingAgain) {
  TempTree tree;
  for (const char* name : {"FILE0001.BIN", "FILE0002.BIN", "FILE0003.BIN", "FILE0004.BIN",
                           "FILE0005.BIN", "Sub/Keep.txt"})
    tree.write_file(std::string("b/") + name, "");
  ScopedDrives drives({{'B', tree.path("b")}});
  ScopedCurrentDirectory current(tree.path("b"));
  // Creating a file in each directory reads it and vouches for its listing.
  ASSERT_NE(platform::File::open("B:\\New.Txt", platform::Intent::create_when_missing), nullptr);
  ASSERT_NE(platform::File::open("B:\\sub\\Made.txt", platform::Intent::create_when_missing),
            nullptr);
  const std::size_t reads = platform::directory_listing::directory_reads();

  EXPECT_TRUE(platform::rename_file("B:\\file0001.bin", "B:\\Moved.Bin"));
  // The target exists in another case: nothing changes.
  EXPECT_FALSE(platform::rename_file("B:\\FILE0002.BIN", "b:\\MOVED.BIN"));
  EXPECT_TRUE(platform::remove_file("B:\\file0003.bin"));
  EXPECT_TRUE(platform::rename_file("B:\\FILE0004.BIN", "B:\\fILE0003.bIN"));
  EXPECT_TRUE(platform::rename_file("B:\\FILE0005.BIN", "B:\\SUB\\File0005.bin"));
  // The same directory named relative to the current one.
  EXPECT_TRUE(platform::rename_file("new.txt", "B:\\Newer.Txt"));

  const std::pair<const char*, const char*> lookups[] = {
      {"B:\\file0001.bin", "{B}/file0001.bin"},
      {"B:\\moved.bin", "{B}/Moved.Bin"},
      {"B:\\file0002.bin", "{B}/FILE0002.BIN"},
      {"B:\\FILE0003.bin", "{B}/fILE0003.bIN"},
      {"B:\\file0004.BIN", "{B}/file0004.BIN"},
      {"B:\\file0005.bin", "{B}/file0005.bin"},
      {"B:\\sub\\FILE0005.BIN", "{B}/Sub/File0005.bin"},
      {"B:\\SUB\\made.TXT", "{B}/Sub/Made.txt"},
      {"B:\\NEW.TXT", "{B}/NEW.TXT"},
      {"new.txt", "new.txt"},
      {"NEWER.txt", "Newer.Txt"},
      {"B:\\newer.txt", "{B}/Newer.Txt"},
  };
  for (const auto& [dos_path, host_path] : lookups) {
    std::string expected = host_path;
    if (expected.starts_with("{B}")) expected.replace(0, 3, tree.path("b"));
    EXPECT_EQ(resolve(dos_path), expected) << dos_path;
  }
  EXPECT_EQ(platform::directory_listing::directory_reads(), reads);
}

TEST(DirectoryListing, AHeldDirectoryAnswersFromItsListingAndTheFileLayersOwnChanges) {
  TempTree tree;
  for (const char* name : {"Board/FILE0001.BIN", "Board/Old.txt"})
    tree.write_file(std::string("b/") + name, "x");
  tree.write_file("outside", "x");
  fs::create_symlink(tree.path("outside"), tree.path("b/Board/Away.bin"));
  fs::create_symlink("Nowhere", tree.path("b/Board/Dangling.bin"));
  fs::create_symlink(tree.path("outside"), tree.path("b/Escape"));
  ScopedDrives drives({{'B', tree.path("b")}});
  const std::string board = tree.path("b/Board");
  {
    // A directory reached through a link out of the drive is not held.
    const platform::DirectoryHold escape("B:\\ESCAPE");
    EXPECT_FALSE(escape.held());
  }
  const platform::DirectoryHold hold("B:\\BOARD");
  ASSERT_TRUE(hold.held());
  // The hold opened its directory once; names in it do not read it again.
  const std::size_t reads = platform::directory_listing::directory_reads();

  EXPECT_TRUE(platform::file_present("B:\\BOARD\\file0001.bin"));
  EXPECT_TRUE(platform::rename_file("B:\\BOARD\\FILE0001.BIN", "B:\\BOARD\\Moved.Bin"));
  EXPECT_FALSE(platform::rename_file("B:\\BOARD\\OLD.TXT", "B:\\BOARD\\MOVED.BIN"));
  EXPECT_TRUE(platform::remove_file("B:\\BOARD\\old.txt"));
  ASSERT_NE(platform::File::open("B:\\BOARD\\Made.Txt", platform::Intent::create_when_missing),
            nullptr);
  // A change from outside is not seen while the hold lasts.
  create(board + "/Outside.txt");
  // Links are refused and followed as without the hold.
  EXPECT_EQ(platform::File::open("B:\\BOARD\\AWAY.BIN", platform::Intent::read), nullptr);
  EXPECT_TRUE(platform::file_present("B:\\BOARD\\away.bin"));
  EXPECT_FALSE(platform::file_present("B:\\BOARD\\dangling.bin"));
  EXPECT_FALSE(platform::file_state("B:\\BOARD\\away.bin").present);

  const std::pair<const char*, const char*> while_held[] = {
      {"B:\\BOARD\\file0001.bin", "file0001.bin"}, {"B:\\BOARD\\MOVED.BIN", "Moved.Bin"},
      {"B:\\BOARD\\OLD.TXT", "OLD.TXT"},           {"B:\\BOARD\\made.txt", "Made.Txt"},
      {"B:\\BOARD\\outside.txt", "outside.txt"},
  };
  for (const auto& [dos_path, name] : while_held)
    EXPECT_EQ(resolve(dos_path), board + "/" + name) << dos_path;
  EXPECT_FALSE(platform::file_present("B:\\BOARD\\file0001.bin"));
  EXPECT_FALSE(platform::file_present("B:\\BOARD\\OUTSIDE.TXT"));
  EXPECT_TRUE(platform::file_state("B:\\BOARD\\moved.bin").present);
  EXPECT_EQ(platform::directory_listing::directory_reads(), reads);
}

TEST(DirectoryListing, AChangeFromOutsideIsSeenOnceTheHoldEnds) {
  TempTree tree;
  tree.write_file("b/Board/Old.txt", "x");
  ScopedDrives drives({{'B', tree.path("b")}});
  {
    const platform::DirectoryHold hold("B:\\BOARD");
    ASSERT_TRUE(hold.held());
    EXPECT_TRUE(platform::rename_file("B:\\BOARD\\old.txt", "B:\\BOARD\\New.txt"));
    create(tree.path("b/Board/Outside.txt"));
    EXPECT_FALSE(platform::file_present("B:\\BOARD\\OUTSIDE.TXT"));
  }
  EXPECT_EQ(resolve("B:\\BOARD\\OUTSIDE.TXT"), tree.path("b/Board/Outside.txt"));
  EXPECT_EQ(resolve("B:\\BOARD\\NEW.TXT"), tree.path("b/Board/New.txt"));
  EXPECT_FALSE(platform::file_present("B:\\BOARD\\OLD.TXT"));
}

TEST(DirectoryListing, AHeldDirectoryEndingInADoubleByteCharacterKeepsItsPathsApart) {
  // "\x83\x5c" is one character whose second byte is a backslash: a path that
  // goes on right after it names a file beside the directory, not in it.
  const std::string name = "\x83\x5c";
  TempTree tree;
  tree.write_file("b/" + name + "/F.TXT", "x");
  tree.write_file("b/" + name + "F.TXT", "x");
  ScopedDrives drives({{'B', tree.path("b")}});
  const platform::DirectoryHold hold("B:\\" + name);
  ASSERT_TRUE(hold.held());
  EXPECT_EQ(resolve("B:\\" + name + "\\F.TXT"), tree.path("b/" + name + "/F.TXT"));
  EXPECT_EQ(resolve("B:\\" + name + "F.TXT"), tree.path("b/" + name + "F.TXT"));
  EXPECT_TRUE(platform::file_present("B:\\" + name + "F.TXT"));
}

}  // namespace
