// The home directory and the DOS form of host directories.
#include "platform/home.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/temp_tree.h"

namespace {

using testing_support::ScopedDrives;
using testing_support::ScopedEnv;
using testing_support::TempTree;

std::string backslashed(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

TEST(Home, DosFormNamesTheDriveWithTheLongestRoot) {
  TempTree tree;
  tree.make_directory("pc98/BBS");
  tree.make_directory("pc98/deep/x");
  tree.make_directory("pc98x");
  ASSERT_EQ(symlink(tree.path("pc98/BBS").c_str(), tree.path("link").c_str()), 0);
  // B: is unmapped and D:'s root is missing: neither may claim a directory.
  ScopedDrives drives(
      {{'A', tree.path("pc98")}, {'C', tree.path("pc98/deep/")}, {'D', tree.path("gone")}});

  struct FormCase {
    std::string host;
    std::string dos;
  };
  const FormCase cases[] = {
      {tree.path("pc98/BBS"), "A:\\BBS"},
      {tree.path("pc98"), "A:"},
      {tree.path("pc98/BBS/"), "A:\\BBS"},
      {tree.path("pc98/NEW/DIR"), "A:\\NEW\\DIR"},  // not there yet
      {tree.path("pc98/deep/x"), "C:\\x"},
      {tree.path("pc98/deep"), "C:"},
      {tree.path("link"), "A:\\BBS"},
      {tree.path("pc98x"), tree.path("pc98x")},  // a common prefix, no common component
      {tree.path("gone/x"), tree.path("gone/x")},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(platform::dos_form_of(c.host), c.dos);
  }
}

TEST(Home, DriveADefaultsToTheHostRoot) {
  TempTree tree;
  tree.make_directory("BBS");
  ScopedDrives drives({});
  EXPECT_EQ(platform::dos_form_of(tree.path("BBS")), "A:" + backslashed(tree.path("BBS")));
  EXPECT_EQ(platform::dos_form_of("/"), "A:");
}

TEST(Home, HomeIsKzHomeOrTheProgramsDirectory) {
  TempTree tree;
  tree.make_directory("pc98/BBS");
  ScopedDrives drives({{'A', tree.path("pc98")}});
  {
    ScopedEnv home("KZ_HOME", tree.path("pc98/BBS//").c_str());
    EXPECT_EQ(platform::home_host_directory(), tree.path("pc98/BBS"));
    EXPECT_EQ(platform::home_dos_directory(), "A:\\BBS");
  }
  ScopedEnv home("KZ_HOME", nullptr);
  EXPECT_EQ(platform::home_host_directory(),
            std::filesystem::canonical("/proc/self/exe").parent_path().string());
}

}  // namespace
