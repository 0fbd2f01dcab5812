// Finding a DOS partition in NHD, HDI and raw images, and the refusals of
// images that are no hard disk or whose table does not add up.
#include "platform/pc98_disk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "support/pc98_image.h"
#include "support/temp_tree.h"

namespace {

using platform::pc98::find_partition;
using platform::pc98::Found;
using testing_support::BuiltImage;
using testing_support::ImageContainer;
using testing_support::ImageSpec;
using testing_support::PartitionSpec;
using testing_support::TempTree;

Found find(const std::string& path, int number) {
  const int fd = open(path.c_str(), O_RDONLY);
  Found found = find_partition(fd, path, number);
  if (fd >= 0) close(fd);
  return found;
}

// An N88-BASIC entry first, then a FAT12 partition of 512-byte sectors and a
// FAT16 one of 1024-byte sectors.
ImageSpec behind_basic(ImageContainer container) {
  ImageSpec spec;
  spec.container = container;
  spec.partitions = {PartitionSpec{0x20, 0xA0, 4}, PartitionSpec{0x81, 0xA0, 12, 12, 512},
                     PartitionSpec{0xA1, 0xA0, 64, 16, 1024}};
  return spec;
}

TEST(Pc98Disk, FindsEachDosPartitionInEveryContainer) {
  TempTree tree;
  for (ImageContainer container : {ImageContainer::nhd, ImageContainer::hdi, ImageContainer::raw}) {
    SCOPED_TRACE(static_cast<int>(container));
    const BuiltImage image =
        testing_support::build_image(tree, "DISK.IMG", behind_basic(container));
    for (int number : {1, 2}) {
      const Found found = find(image.path, number);
      ASSERT_TRUE(found.partition) << found.error;
      EXPECT_EQ(found.partition->first_byte, image.dos(number).offset);
      EXPECT_EQ(found.partition->length, image.dos(number).length);
      EXPECT_EQ(found.partition->geometry.heads, 8u);
      EXPECT_EQ(found.partition->geometry.sectors, 17u);
    }
    EXPECT_NE(find(image.path, 3).error.find("#3"), std::string::npos);
  }
}

// Each case changes a good image and names a phrase of the refusal.
struct Damage {
  const char* name;
  std::function<void(std::string&, const BuiltImage&)> change;
  const char* phrase;
};

void put(std::string& bytes, std::size_t at, std::initializer_list<int> values) {
  for (int value : values) bytes[at++] = static_cast<char>(value);
}

TEST(Pc98Disk, RefusesWhatIsNoGoodHardDisk) {
  const std::size_t table = 512 + 512;   // NHD header, then sector 1
  const std::size_t entry = table + 32;  // the FAT12 partition's entry
  const std::vector<Damage> cases = {
      {"empty table",
       [&](std::string& b, const BuiltImage&) {
         std::fill(b.begin() + table, b.begin() + table + 512, '\0');
       },
       "区画表がありません"},
      {"start head beyond the geometry",
       [&](std::string& b, const BuiltImage&) { put(b, entry + 9, {9}); }, "区画表が壊れています"},
      {"end before start",
       [&](std::string& b, const BuiltImage&) {
         put(b, entry + 14, {0, 0});
         put(b, entry + 10, {3, 0});
         put(b, entry + 12, {1, 0});
       },
       "区画表が壊れています"},
      {"start beyond the disk",
       [&](std::string& b, const BuiltImage&) {
         put(b, entry + 10, {0x00, 0x10});
         put(b, entry + 14, {0x10, 0x10});
       },
       "ディスクの外"},
      {"256-byte sectors",
       [&](std::string& b, const BuiltImage&) {
         put(b, 0x11C, {0x00, 0x01});
       },
       "SASI"},
      {"header longer than the file",
       [&](std::string& b, const BuiltImage&) {
         put(b, 0x114, {0xFF, 0xFF});
       },
       "ヘッダが壊れています"},
      {"a floppy",
       [&](std::string& b, const BuiltImage& image) { b = b.substr(image.dos(1).offset, 1261568); },
       "フロッピー"},
  };
  TempTree tree;
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    const BuiltImage image =
        testing_support::build_image(tree, "BAD.NHD", behind_basic(ImageContainer::nhd));
    std::string bytes = tree.read_file("BAD.NHD");
    c.change(bytes, image);
    tree.write_file("BAD.NHD", bytes);
    const Found found = find(image.path, 1);
    EXPECT_FALSE(found.partition);
    EXPECT_EQ(found.error.rfind(image.path + ": ", 0), 0u) << found.error;
    EXPECT_NE(found.error.find(c.phrase), std::string::npos) << found.error;
  }
}

TEST(Pc98Disk, RawDiskWithoutVolumeAtTheEntryIsRefused) {
  TempTree tree;
  const BuiltImage image =
      testing_support::build_image(tree, "DISK.HDD", behind_basic(ImageContainer::raw));
  std::string bytes = tree.read_file("DISK.HDD");
  std::fill_n(bytes.begin() + static_cast<long>(image.dos(1).offset), 64, '\xF6');
  tree.write_file("DISK.HDD", bytes);
  EXPECT_NE(find(image.path, 1).error.find("FAT のボリュームがありません"), std::string::npos);
}

TEST(Pc98Disk, ImageNameTakesAPartitionNumber) {
  struct NameCase {
    const char* value;
    const char* path;  // null: refused
    int number;
  };
  for (const NameCase& c :
       {NameCase{"/srv/pc98.nhd", "/srv/pc98.nhd", 1},
        NameCase{"/srv/pc98.nhd#2", "/srv/pc98.nhd", 2},
        NameCase{"/srv/disk#a.hdi", "/srv/disk#a.hdi", 1}, NameCase{"/srv/pc98.nhd#0", nullptr, 0},
        NameCase{"/srv/pc98.nhd#17", nullptr, 0}}) {
    SCOPED_TRACE(c.value);
    const auto name = platform::pc98::parse_image_name(c.value);
    ASSERT_EQ(name.has_value(), c.path != nullptr);
    if (!name) continue;
    EXPECT_EQ(name->path, c.path);
    EXPECT_EQ(name->number, c.number);
  }
}

}  // namespace
