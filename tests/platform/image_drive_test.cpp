// An image drive as a program opens it: refused while another process holds
// the image, shared between readers, a standing journal taken back before
// anything is read, a reader that changes no byte, a change committed whole.
#include "platform/image_drive.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/fault_injection.h"
#include "support/pc98_image.h"
#include "support/temp_tree.h"

namespace {

using platform::ImageDrive;
using testing_support::BuiltImage;
using testing_support::TempTree;

class ImageDriveTest : public testing::Test {
 protected:
  ImageDriveTest() {
    testing_support::ImageSpec spec;
    spec.container = testing_support::ImageContainer::hdi;
    spec.partitions = {testing_support::PartitionSpec{0x20, 0xA0, 2},
                       testing_support::PartitionSpec{0x81, 0xA0, 32, 12, 512},
                       testing_support::PartitionSpec{}};
    image_ = testing_support::build_image(tree_, "PC98.HDI", spec);
    value_ = image_.path + "#2";
    before_ = tree_.read_file("PC98.HDI");
  }

  // Makes KZ.BIN in the root and commits it.
  static bool add_file(ImageDrive& drive) {
    platform::fat::Volume& volume = drive.volume();
    auto file = volume.create_file(volume.root(), "KZ.BIN", platform::fat::dos_time(1700000000));
    return file && volume.write(*file, 0, "secret", 6, file->stamp) == 6 &&
           drive.commit().outcome == platform::sector_journal::Written::done;
  }

  std::string image_bytes() const { return tree_.read_file("PC98.HDI"); }

  TempTree tree_;
  BuiltImage image_;
  std::string value_;
  std::string before_;
};

TEST_F(ImageDriveTest, ACommittedChangeIsWhatMtoolsReads) {
  {
    auto opened = ImageDrive::open(value_, ImageDrive::Use::change);
    ASSERT_TRUE(opened.drive) << opened.error;
    EXPECT_EQ(opened.drive->partition().first_byte, image_.dos(2).offset);
    ASSERT_TRUE(add_file(*opened.drive));
  }
  testing_support::mtools_copy_out(image_, 2, tree_.path("out"));
  EXPECT_EQ(tree_.read_file("out/KZ.BIN"), "secret");
  EXPECT_EQ(testing_support::fsck_partition(image_, 2), "");
  EXPECT_FALSE(tree_.exists("PC98.KZJ"));
}

TEST_F(ImageDriveTest, AReaderChangesNoByteAndSharesWithAnotherReader) {
  auto first = ImageDrive::open(value_, ImageDrive::Use::read);
  ASSERT_TRUE(first.drive) << first.error;
  auto second = ImageDrive::open(value_, ImageDrive::Use::read);
  ASSERT_TRUE(second.drive) << second.error;
  std::size_t entries = 0;
  first.drive->volume().list(first.drive->volume().root(), [&](const auto&) { ++entries; });
  EXPECT_EQ(entries, 0u);
  // A writer waits for both.
  auto writer = ImageDrive::open(value_, ImageDrive::Use::change);
  EXPECT_FALSE(writer.drive);
  EXPECT_NE(writer.error.find(image_.path), std::string::npos);
  first.drive.reset();
  second.drive.reset();
  EXPECT_TRUE(image_bytes() == before_);
}

TEST_F(ImageDriveTest, AnImageHeldOpenByAnotherProcessIsRefusedNamingIt) {
  testing_support::FileHolder emulator(image_.path);
  for (ImageDrive::Use use : {ImageDrive::Use::read, ImageDrive::Use::change}) {
    auto opened = ImageDrive::open(value_, use);
    EXPECT_FALSE(opened.drive);
    EXPECT_EQ(opened.error.rfind(image_.path + ": ", 0), 0u) << opened.error;
    EXPECT_NE(opened.error.find(std::to_string(emulator.pid())), std::string::npos) << opened.error;
  }
  EXPECT_TRUE(image_bytes() == before_);
}

TEST_F(ImageDriveTest, AStandingJournalIsTakenBackBeforeAnythingReads) {
  const pid_t child = fork();
  if (child == 0) {
    auto opened = ImageDrive::open(value_, ImageDrive::Use::change);
    platform::fault_injection::Countdown stop(platform::fault_injection::Operation::remove, 1,
                                              platform::fault_injection::Action::end_process);
    add_file(*opened.drive);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(tree_.exists("PC98.KZJ"));
  ASSERT_FALSE(image_bytes() == before_);
  auto opened = ImageDrive::open(value_, ImageDrive::Use::read);
  ASSERT_TRUE(opened.drive) << opened.error;
  EXPECT_NE(opened.notice.find(image_.path), std::string::npos);
  EXPECT_FALSE(opened.drive->volume().find(opened.drive->volume().root(), "KZ.BIN"));
  EXPECT_TRUE(image_bytes() == before_);
  EXPECT_FALSE(tree_.exists("PC98.KZJ"));
}

TEST_F(ImageDriveTest, ANumberWithoutItsPartitionIsRefusedNamingTheImage) {
  for (const std::string& value : {image_.path + "#3", image_.path + "#0"}) {
    auto opened = ImageDrive::open(value, ImageDrive::Use::read);
    EXPECT_FALSE(opened.drive);
    EXPECT_NE(opened.error.find(image_.path), std::string::npos) << opened.error;
  }
  EXPECT_TRUE(image_bytes() == before_);
}

}  // namespace
