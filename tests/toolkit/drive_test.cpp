// The drive chooser over a mapped drive tree: which drives are listed, which
// are refused, letter keys, cancel, and the probe that runs once per run.
#include <gtest/gtest.h>

#include "support/temp_tree.h"
#include "toolkit/drive_chooser.h"
#include "toolkit_fixture.h"

namespace {

using testing_support::ScopedDrives;
using testing_support::TempTree;
using toolkit::DriveChooser;
using toolkit_testing::operator""_sjis;
using toolkit_testing::ScreenText;
using toolkit_testing::ToolkitTest;

// Drives A-D; B is an empty floppy drive (its directory is missing); E and
// later do not exist.
class Drives : public ToolkitTest {
 protected:
  Drives() {
    tree_.make_directory("a");
    tree_.make_directory("c");
    tree_.make_directory("d");
  }
  TempTree tree_;
  ScopedDrives drives_{{{'A', tree_.path("a")},
                        {'B', tree_.path("b")},
                        {'C', tree_.path("c")},
                        {'D', tree_.path("d")}}};
};

TEST_F(Drives, ListsTheDrivesUpToTheLastPresent) {
  DriveChooser chooser(*toolkit_);
  chooser.set_position(40, 5);
  keys("[ESC]");
  std::vector<ScreenText> shown;
  toolkit_->set_before_read_hook([&] {
    for (int r = 5; r <= 10; ++r) shown.push_back(row(r, 40, 48));
  });
  EXPECT_EQ(chooser.choose(), DriveChooser::none);
  EXPECT_EQ(chooser.item_count(), 4);
  const std::vector<ScreenText> expected = {"+-------+"_sjis, "| < A > |"_sjis, "| < B > |"_sjis,
                                            "| < C > |"_sjis, "| < D > |"_sjis, "+-------+"_sjis};
  EXPECT_EQ(shown, expected);
  EXPECT_FALSE(chooser.is_open());
}

TEST_F(Drives, ChoosesTheCurrentDriveOrALetter) {
  struct Case {
    const char* keys;
    int drive;
  };
  const Case cases[] = {
      {"[RET]", 'A'},
      {"[DOWN] [DOWN] [SPC]", 'C'},
      {"D", 'D'},
      {"[DOWN] [DOWN] [DOWN] [ESC]", DriveChooser::none},
  };
  for (const Case& c : cases) {
    DriveChooser chooser(*toolkit_);
    keys(c.keys);
    EXPECT_EQ(chooser.choose(), c.drive) << c.keys;
    EXPECT_EQ(backend_->pending(), 0u) << c.keys;
    if (c.drive == 'D') {
      EXPECT_EQ(chooser.item_number(), 1);  // the cursor did not move
    }
  }
}

TEST_F(Drives, EmptyOrMissingDriveIsRefusedAndTheChooserStays) {
  DriveChooser chooser(*toolkit_);
  chooser.set_position(40, 5);
  std::vector<ScreenText> boxes;
  toolkit_->set_before_read_hook([&] { boxes.push_back(row(12, 21, 58)); });
  keys("[DOWN] [RET] X [SPC] X E X [UP] [RET]");  // X: any key closes the box
  EXPECT_EQ(chooser.choose(), 'A');
  // B (no medium) twice, E (no drive) once: each time the error box, each
  // time back in the chooser.
  const ScreenText box = "| このドライブにはアクセスできません |"_sjis;
  ASSERT_EQ(boxes.size(), 9u);
  EXPECT_EQ(boxes[2], box);
  EXPECT_EQ(boxes[4], box);
  EXPECT_EQ(boxes[6], box);
  EXPECT_NE(boxes[7], box);
}

TEST_F(Drives, ProbeRunsOncePerRun) {
  { DriveChooser first(*toolkit_); }
  EXPECT_EQ(toolkit_->last_drive(), 3);
  tree_.make_directory("e");
  ScopedDrives more({{'A', tree_.path("a")}, {'E', tree_.path("e")}});
  DriveChooser second(*toolkit_);
  keys("[ESC]");
  second.choose();
  EXPECT_EQ(second.item_count(), 4);
  EXPECT_EQ(toolkit::probe_drives(), 4);
}

}  // namespace
