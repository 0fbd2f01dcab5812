// The boot sector of a FAT12 or FAT16 volume as NEC's MS-DOS writes it: the
// parameter block of DOS 3.3 (the extended one of later versions may follow),
// 512-, 1024- or 2048-byte logical sectors, and no 0x55AA signature required.
// The FAT type follows from the number of clusters, as DOS decides it.
//
//   auto volume = platform::fat::read_boot_sector(sector, partition_length);
//   if (!volume) ...   // volume.error() says why
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform::fat {

enum class BootProblem {
  none,
  not_fat,      // the bytes are no FAT12/FAT16 parameter block
  fat32,        // a FAT32 volume
  beyond_disk,  // the volume is longer than its partition
};

struct Layout {
  std::uint32_t sector_size = 0;  // logical
  std::uint32_t sectors_per_cluster = 0;
  std::uint32_t reserved_sectors = 0;
  std::uint32_t fat_count = 0;
  std::uint32_t root_entries = 0;
  std::uint32_t total_sectors = 0;
  std::uint8_t media = 0;
  std::uint32_t sectors_per_fat = 0;

  // Derived from the above.
  int fat_bits = 0;  // 12 or 16
  std::uint32_t first_fat_sector = 0;
  std::uint32_t first_root_sector = 0;
  std::uint32_t root_sectors = 0;
  std::uint32_t first_data_sector = 0;
  std::uint32_t clusters = 0;  // data clusters, numbered 2 .. clusters + 1

  std::uint32_t cluster_size() const { return sector_size * sectors_per_cluster; }
  // The byte offset of cluster `cluster` (>= 2) in the volume.
  std::uint64_t cluster_offset(std::uint32_t cluster) const {
    return (std::uint64_t{first_data_sector} + std::uint64_t{cluster - 2} * sectors_per_cluster) *
           sector_size;
  }
};

struct BootRead {
  Layout layout;
  BootProblem problem = BootProblem::none;
  bool ok() const { return problem == BootProblem::none; }
};

// Reads the parameter block from the first bytes of the volume (at least 64).
BootRead read_boot_sector(std::span<const std::uint8_t> bytes, std::uint64_t partition_length);

}  // namespace platform::fat
