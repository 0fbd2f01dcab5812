// A save of KZS inside a disk image: the system editor's KZ.BIN, saved on a
// home in the second DOS partition of an image, is byte for byte the one the
// same keys save in a folder; fsck.fat is clean and nothing outside the
// partition changed.
#include <filesystem>
#include <optional>

#include "setup/system_editor.h"
#include "setup_fixture.h"
#include "support/pc98_image.h"

namespace setup_testing {
namespace {

namespace fs = std::filesystem;

class ImageDriveSave : public SetupTest {
 protected:
  // The net name changed and the editor left with a save.
  void edit_and_save() {
    keys("[RET] [RET]");
    type("ＫＺネット");
    keys("[RET] [ESC] [ESC] Y");
    std::optional<store::SystemRecord> system(std::in_place);
    run([&] {
      setup::SystemEditor editor(*toolkit_, *system);
      editor.prepare();
      editor.run();
    });
  }
};

TEST_F(ImageDriveSave, SavesInTheImageWhatItSavesInAFolder) {
  const std::string fresh = testing_support::read_fixture("fresh_KZ.BIN");
  write_home_file("KZ.BIN", fresh);
  edit_and_save();
  const std::string in_folder = read_home_file("KZ.BIN");
  ASSERT_NE(in_folder, fresh);

  testing_support::ImageSpec spec;
  spec.container = testing_support::ImageContainer::raw;
  spec.partitions = {testing_support::PartitionSpec{0x20, 0xA0, 2},
                     testing_support::PartitionSpec{0x81, 0xA0, 24, 12, 512},
                     testing_support::PartitionSpec{0xA1, 0xA0, 80, 16, 1024}};
  const testing_support::BuiltImage image = testing_support::build_image(tree_, "DISK.IMG", spec);
  tree_.write_file("BBS/KZ.BIN", fresh);
  testing_support::mtools_copy_in(image, 2, tree_.path("BBS"), "");
  const std::string outside = testing_support::bytes_outside(image, 2);
  {
    testing_support::ScopedEnv drive("KZ_DRIVE_A", (image.path + "#2").c_str());
    testing_support::ScopedEnv home("KZ_HOME", "A:\\BBS");
    edit_and_save();
  }
  const std::string copied = tree_.path("copied");
  testing_support::mtools_copy_out(image, 2, copied);
  EXPECT_EQ(testing_support::read_host_file(copied + "/BBS/KZ.BIN"), in_folder);
  EXPECT_EQ(testing_support::fsck_partition(image, 2), "");
  EXPECT_EQ(testing_support::bytes_outside(image, 2), outside);
}

}  // namespace
}  // namespace setup_testing
