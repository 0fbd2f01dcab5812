// The home directory and the DOS form of host directories.
#include "platform/home.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_tree.h"

namespace {

using testing_support::ScopedCurrentDirectory;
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
  for (const char* dos_path : {"A:\\BBS", "a:/bbs/", "A:BBS"}) {
    SCOPED_TRACE(dos_path);
    ScopedEnv home("KZ_HOME", dos_path);
    EXPECT_EQ(platform::home_host_directory(), tree.path("pc98/BBS"));
    EXPECT_EQ(platform::home_dos_directory(), "A:\\BBS");
  }
  {
    // On a drive that is not there it names no directory.
    ScopedEnv home("KZ_HOME", "C:\\BBS");
    EXPECT_EQ(platform::home_host_directory(), "C:\\BBS");
  }
  ScopedEnv home("KZ_HOME", nullptr);
  EXPECT_EQ(platform::home_host_directory(),
            std::filesystem::canonical("/proc/self/exe").parent_path().string());
}

// The home's DOS form is kept between calls, but never past a change of
// KZ_HOME or of the drive map.
TEST(Home, DosFormOfTheHomeFollowsTheEnvironment) {
  TempTree tree;
  tree.make_directory("pc98/BBS/SUB");
  ScopedEnv home("KZ_HOME", tree.path("pc98/BBS").c_str());
  {
    ScopedDrives drives({{'A', tree.path("pc98")}});
    EXPECT_EQ(platform::home_dos_directory(), "A:\\BBS");
    ScopedEnv deeper("KZ_HOME", tree.path("pc98/BBS/SUB").c_str());
    EXPECT_EQ(platform::home_dos_directory(), "A:\\BBS\\SUB");
  }
  ScopedDrives drives({{'A', tree.path("pc98/BBS")}});
  EXPECT_EQ(platform::home_dos_directory(), "A:");
}

// The test program's own directory holds no KZ.BIN, like an installed
// program's: the notice is given exactly when the operator's KZ.BIN is in the
// current directory and KZ_HOME is not set.
TEST(Home, NoticeNamesBothDirectoriesWhenKzBinIsOnlyInTheCurrentDirectory) {
  TempTree tree;
  tree.make_directory("BBS");
  tree.make_directory("EMPTY");
  tree.write_file("BBS/kz.bin", std::string(2048, '\0'));  // DOS names ignore case
  const std::string program_directory =
      std::filesystem::canonical("/proc/self/exe").parent_path().string();
  ASSERT_FALSE(std::filesystem::exists(program_directory + "/KZ.BIN"));
  const std::string bbs = std::filesystem::canonical(tree.path("BBS")).string();
  ScopedDrives drives({});

  struct NoticeCase {
    std::optional<std::string> kz_home;
    std::string current;
    bool notice;
  } const cases[] = {
      {std::nullopt, tree.path("BBS"), true},
      {"", tree.path("BBS"), true},
      {std::nullopt, tree.path("EMPTY"), false},
      {tree.path("BBS"), tree.path("BBS"), false},  // set: the operator chose
      {tree.path("EMPTY"), tree.path("BBS"), false},
  };
  for (const NoticeCase& c : cases) {
    SCOPED_TRACE(c.current + " KZ_HOME=" + c.kz_home.value_or("(unset)"));
    ScopedEnv home("KZ_HOME", c.kz_home ? c.kz_home->c_str() : nullptr);
    ScopedCurrentDirectory here(c.current);
    const std::optional<std::string> notice = platform::home_elsewhere_notice();
    ASSERT_EQ(notice.has_value(), c.notice);
    if (!c.notice) continue;
    EXPECT_EQ(*notice, "KZ.BIN が " + program_directory + " に無く " + bbs +
                           " にあります。KZ_HOME=" + bbs + " を設定してください。\n");
  }
}

}  // namespace
