// PC-9801 hard-disk images for tests, made with the independent tools: each
// DOS partition is a volume of mkfs.fat, turned into what NEC's MS-DOS writes
// (no 0x55AA signature, 0xFE as the first byte of each FAT, optionally the
// short parameter block of DOS 3.3), and put into a partition table and a
// container (NHD, HDI or raw) by this code. mtools and fsck.fat read the
// partitions back, as the oracle of the tests.
//
//   ImageSpec spec;                            // NHD, one FAT16 partition
//   BuiltImage image = build_image(tree, "DISK.NHD", spec);
//   mtools_copy_in(image, 1, tree.path("HELLO.TXT"), "HELLO.TXT");
//   EXPECT_EQ(fsck_partition(image, 1), "");
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_tree.h"

namespace testing_support {

enum class ImageContainer { nhd, hdi, raw };

struct PartitionSpec {
  std::uint8_t sid = 0xA1;  // active FAT16; 0x81 FAT12; anything else: no volume
  std::uint8_t mid = 0xA0;
  std::uint16_t cylinders = 64;
  int fat_bits = 16;
  int sector_size = 1024;  // logical
  bool short_parameters = false;
};

struct ImageSpec {
  ImageContainer container = ImageContainer::nhd;
  std::uint32_t heads = 8;
  std::uint32_t sectors = 17;
  std::uint16_t spare_cylinders = 2;  // after the last partition
  std::vector<PartitionSpec> partitions = {PartitionSpec{}};
};

struct BuiltPartition {
  std::uint64_t offset = 0;  // in the file
  std::uint64_t length = 0;
};

struct BuiltImage {
  std::string path;
  std::uint64_t disk_offset = 0;           // where the device's sector 0 is in the file
  std::vector<BuiltPartition> partitions;  // every table entry, in order
  std::vector<int> dos_entries;            // the entries of the DOS partitions, by number - 1
  const BuiltPartition& dos(int number) const { return partitions[dos_entries[number - 1]]; }
};

BuiltImage build_image(const TempTree& tree, std::string_view name, const ImageSpec& spec);

// mtools' image argument for DOS partition `number`: "path@@offset".
std::string mtools_image(const BuiltImage& image, int number);
// Runs a shell command; its standard output, or "" (and a test failure) when
// it fails.
std::string run_command(const std::string& command);
// The tree of a partition copied out by mcopy into host directory `target`.
void mtools_copy_out(const BuiltImage& image, int number, const std::string& target);
void mtools_copy_in(const BuiltImage& image, int number, const std::string& source,
                    std::string_view dos_target);
// What fsck.fat -n says of the partition when it finds something, "" when clean.
std::string fsck_partition(const BuiltImage& image, int number);

// Every byte of the file outside DOS partition `number`.
std::string bytes_outside(const BuiltImage& image, int number);

}  // namespace testing_support
