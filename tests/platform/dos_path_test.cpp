// DOS path translation: drives, case, confinement of "..", Shift-JIS names and
// the NUL probe, as one table over one tree.
#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/input_file.h"
#include "support/pc98_image.h"
#include "support/temp_tree.h"

namespace {

using platform::PathStatus;
using testing_support::ScopedCurrentDirectory;
using testing_support::ScopedDrives;
using testing_support::TempTree;

// "{T}" in a case stands for the tree's root.
std::string expand(std::string text, const std::string& root) {
  for (std::size_t at = text.find("{T}"); at != std::string::npos; at = text.find("{T}"))
    text.replace(at, 3, root);
  return text;
}

struct PathCase {
  const char* what;
  const char* dos_path;
  PathStatus status;
  const char* host_path;  // "" unless ok
  bool null_device;
  bool sets_not_ready;
};

constexpr PathStatus ok = PathStatus::ok;
constexpr PathStatus not_ready = PathStatus::drive_not_ready;
constexpr PathStatus no_drive = PathStatus::no_such_drive;

const PathCase path_cases[] = {
    // A: is the host root when KZ_DRIVE_A is unset; the map's trailing "/" is ignored.
    {"A: alone", "A:", ok, "/", false, false},
    {"A: is the host root", "A:{T}\\b\\Docs", ok, "{T}/b/Docs", false, false},
    {"root of a drive mapped with trailing slash", "E:", ok, "{T}/e", false, false},
    {"drive letter ignores case", "e:\\new.txt", ok, "{T}/e/new.txt", false, false},
    // Drives that are missing or without medium.
    {"unmapped letter before the last", "C:\\X.TXT", not_ready, "", false, true},
    {"mapped to a missing directory", "D:\\X.TXT", not_ready, "", false, true},
    {"letter after the last", "F:\\X.TXT", no_drive, "", false, false},
    // Case of each component: exact first, else the first match in byte order.
    {"every component ignores case", "B:\\DOCS\\readme.TXT", ok, "{T}/b/Docs/ReadMe.txt", false,
     false},
    {"exact name wins", "B:\\data\\mixed", ok, "{T}/b/data/mixed", false, false},
    {"first match in byte order", "B:\\DATA\\mIxEd", ok, "{T}/b/data/MIXED", false, false},
    {"missing component and the rest as written", "b:\\docs\\New\\File.Txt", ok,
     "{T}/b/Docs/New/File.Txt", false, false},
    {"slash separates too", "B:/docs/readme.txt", ok, "{T}/b/Docs/ReadMe.txt", false, false},
    // Confinement: "." dropped, ".." stops at the base.
    {"dotdot stops at the drive root", "B:\\..\\e", ok, "{T}/b/e", false, false},
    {"dot and dotdot inside a drive", "B:\\.\\..\\docs\\.\\..\\Docs\\.", ok, "{T}/b/Docs", false,
     false},
    {"X:NAME starts at the drive root", "B:docs", ok, "{T}/b/Docs", false, false},
    {"relative to the current directory", "SUB\\file.TXT", ok, "sub/File.txt", false, false},
    {"relative dotdot stops at the current directory", "..\\..\\sub", ok, "sub", false, false},
    {"relative dotdot inside", "sub\\..\\other", ok, "other", false, false},
    {"relative path naming the current directory", "sub\\..", ok, ".", false, false},
    {"host absolute path", "{T}\\B\\docs", ok, "{T}/b/Docs", false, false},
    {"host absolute dotdot stops at /", "/..\\..{T}\\b", ok, "{T}/b", false, false},
    // 0x5C as the second byte of a double-byte character is part of the name.
    {"Shift-JIS trail byte 0x5C", "B:\\表示\\x.txt", ok, "{T}/b/表示/X.TXT", false, false},
    {"Shift-JIS trail byte 0x5C before dotdot", "B:\\表示\\..\\docs", ok, "{T}/b/Docs", false,
     false},
    // A lone lead byte before "/" (no trail byte) does not swallow the separator.
    {"lone lead byte before a slash", "B:\\x\x81/../docs", ok, "{T}/b/Docs", false, false},
    // The NUL probe.
    {"NUL on a ready drive", "B:\\NUL", ok, "/dev/null", true, false},
    {"NUL ignores case and directory", "e:\\sub\\nul", ok, "/dev/null", true, false},
    {"NUL without drive", "nul", ok, "/dev/null", true, false},
    {"NUL on a drive without medium", "D:\\NUL", not_ready, "", false, true},
    {"NUL after the last drive", "F:\\NUL", no_drive, "", false, false},
};

TEST(DosPath, TranslatesPaths) {
  TempTree tree;
  tree.write_file("b/Docs/ReadMe.txt", "");
  for (const char* name : {"MIXED", "Mixed", "mixed"})
    tree.write_file(std::string("b/data/") + name, "");
  tree.write_file("b/表示/X.TXT", "");
  tree.make_directory("e");
  tree.write_file("work/sub/File.txt", "");
  ScopedDrives drives({{'B', tree.path("b")}, {'D', tree.path("missing")}, {'E', tree.path("e/")}});
  ScopedCurrentDirectory current(tree.path("work"));

  for (const PathCase& c : path_cases) {
    SCOPED_TRACE(c.what);
    platform::drive_not_ready = false;
    const platform::HostPath host = platform::resolve_dos_path(expand(c.dos_path, tree.root()));
    EXPECT_EQ(host.status, c.status);
    EXPECT_EQ(host.path, expand(c.host_path, tree.root()));
    EXPECT_EQ(host.is_null_device, c.null_device);
    EXPECT_EQ(platform::drive_not_ready, c.sets_not_ready);
  }
}

TEST(DosPath, DriveRootsFollowTheEnvironment) {
  TempTree tree;
  tree.make_directory("a");
  {
    ScopedDrives drives({{'A', tree.path("a//")}, {'C', tree.path("missing")}});
    EXPECT_EQ(platform::drive_root('a'), tree.path("a"));
    EXPECT_EQ(platform::drive_root('B'), "");
    EXPECT_EQ(platform::drive_root('C'), tree.path("missing"));
    EXPECT_EQ(platform::drive_root('D'), "");
  }
  {
    // A value replaced after a lookup, the environment's array in its place.
    ScopedDrives first({{'A', tree.path("a")}});
    EXPECT_EQ(platform::drive_root('A'), tree.path("a"));
    setenv("KZ_DRIVE_A", tree.path("other").c_str(), 1);
    EXPECT_EQ(platform::drive_root('A'), tree.path("other"));
  }
  ScopedDrives drives({});
  EXPECT_EQ(platform::drive_root('A'), "/");
  EXPECT_EQ(platform::drive_root('B'), "");
}

// A letter is the kind of drive that its variable names at the time: the
// same DOS path reads the image, then the folder, then the image again, and a
// path without a drive is on an image home's drive.
TEST(DosPath, ALetterIsTheDriveItsVariableNamesNow) {
  TempTree tree;
  const testing_support::BuiltImage image =
      testing_support::build_image(tree, "DISK.NHD", testing_support::ImageSpec{});
  tree.write_file("in/KZ.TXT", "image");
  testing_support::mtools_copy_in(image, 1, tree.path("in/KZ.TXT"), "KZ.TXT");
  tree.write_file("a/KZ.TXT", "folder");
  struct Case {
    const char* drive;
    const char* home;
    const char* dos_path;
    const char* bytes;
  };
  const Case cases[] = {
      {"DISK.NHD", nullptr, "A:\\kz.txt", "image"},
      {"a", nullptr, "A:\\kz.txt", "folder"},
      {"DISK.NHD", "A:\\", "kz.txt", "image"},
      {"DISK.NHD", nullptr, "A:\\kz.txt", "image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.drive) + " " + c.dos_path);
    ScopedDrives drives({{'A', tree.path(c.drive)}});
    testing_support::ScopedEnv home("KZ_HOME", c.home);
    EXPECT_EQ(platform::read_input_file(c.dos_path, 100).bytes, c.bytes);
  }
}

}  // namespace
