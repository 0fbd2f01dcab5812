// New images: every container with two FAT16 partitions that fsck.fat finds
// clean, mtools writes to and reads from, and the layer opens.
#include "platform/fat_format.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/fat_volume.h"
#include "support/pc98_image.h"
#include "support/temp_tree.h"

namespace {

using platform::pc98::Container;
using testing_support::BuiltImage;
using testing_support::TempTree;

TEST(FatFormat, NewImagesAreCleanToFsckAndServeMtools) {
  for (Container container : {Container::nhd, Container::hdi, Container::raw}) {
    SCOPED_TRACE(static_cast<int>(container));
    TempTree tree;
    platform::pc98::NewImage spec;
    spec.container = container;
    spec.partitions = {80, 64};
    const std::string path = tree.path("NEW.IMG");
    ASSERT_EQ(platform::pc98::make_image(path, spec), "");
    // Made again over the first: refused, the first kept.
    EXPECT_NE(platform::pc98::make_image(path, spec).find(path), std::string::npos);

    const int fd = open(path.c_str(), O_RDWR);
    BuiltImage image;
    image.path = path;
    for (int number : {1, 2}) {
      const auto found = platform::pc98::find_partition(fd, path, number);
      ASSERT_TRUE(found.partition) << found.error;
      EXPECT_EQ(found.partition->length, spec.partitions[number - 1] * 8u * 17 * 512);
      auto opened = platform::fat::Volume::open(fd, found.partition->first_byte,
                                                found.partition->length, path);
      ASSERT_TRUE(opened.volume) << opened.error;
      EXPECT_EQ(opened.volume->layout().sector_size, 1024u);
      EXPECT_EQ(opened.volume->layout().fat_bits, 16);
      image.partitions.push_back({found.partition->first_byte, found.partition->length});
      image.dos_entries.push_back(number - 1);
    }
    close(fd);
    for (int number : {1, 2}) {
      EXPECT_EQ(testing_support::fsck_partition(image, number), "");
      tree.write_file("in/HELLO.TXT", "hello " + std::to_string(number));
      testing_support::mtools_copy_in(image, number, tree.path("in/HELLO.TXT"), "");
      const std::string out = "out" + std::to_string(number);
      testing_support::mtools_copy_out(image, number, tree.path(out));
      EXPECT_EQ(tree.read_file(out + "/HELLO.TXT"), "hello " + std::to_string(number));
      EXPECT_EQ(testing_support::fsck_partition(image, number), "");
    }
  }
}

TEST(FatFormat, APartitionThatFitsNoFat16IsRefused) {
  TempTree tree;
  platform::pc98::NewImage spec;
  spec.partitions = {4};  // 272 KiB
  EXPECT_NE(platform::pc98::make_image(tree.path("SMALL.NHD"), spec).find("FAT16"),
            std::string::npos);
  EXPECT_FALSE(tree.exists("SMALL.NHD"));
}

}  // namespace
