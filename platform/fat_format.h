// New FAT16 volumes and PC-9801 disk images, as NEC's MS-DOS formats them:
// logical sectors of 1024 bytes on the device's 512, the DOS 3.3 parameter
// block without the 0x55AA signature, media byte 0xF8 and 0xFE as the first
// byte of each FAT. Each partition is whole cylinders, the first one starting
// at cylinder 1 (cylinder 0 holds the IPL and the table).
//
//   platform::pc98::NewImage image{platform::pc98::Container::nhd};
//   image.partitions = {64, 64};          // cylinders of 8 heads x 17 sectors
//   std::string error = platform::pc98::make_image("/srv/DEMO.NHD", image);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc98_disk.h"

namespace platform::fat {

inline constexpr std::uint32_t kNewSectorSize = 1024;

// The volume's first sectors (boot sector, FATs, root directory) for a
// partition of `length` bytes; the rest of the volume may hold anything.
// Empty when no FAT16 volume fits (too small or too large).
std::vector<std::uint8_t> new_volume_start(std::uint64_t length);

}  // namespace platform::fat

namespace platform::pc98 {

struct NewImage {
  Container container = Container::nhd;
  std::uint32_t heads = 8;
  std::uint32_t sectors = 17;
  std::vector<std::uint32_t> partitions;  // cylinders of each FAT16 partition
  std::uint32_t spare_cylinders = 1;      // after the last one
};

// Writes a fresh image to `path`, which must not exist; "" when done, else a
// line naming the image.
std::string make_image(const std::string& path, const NewImage& image);

}  // namespace platform::pc98
