// Reading a FAT12/FAT16 boot sector's parameter block.
#include "platform/fat_boot_sector.h"

#include "platform/little_endian.h"

namespace platform::fat {

namespace {

bool is_power_of_two(std::uint32_t value) {
  return value != 0 && (value & (value - 1)) == 0;
}

bool plausible(const Layout& layout) {
  const std::uint32_t size = layout.sector_size;
  return (size == 512 || size == 1024 || size == 2048) &&
         is_power_of_two(layout.sectors_per_cluster) && layout.sectors_per_cluster <= 128 &&
         layout.reserved_sectors != 0 && (layout.fat_count == 1 || layout.fat_count == 2) &&
         layout.root_entries != 0 && layout.media >= 0xF0 && layout.total_sectors != 0;
}

}  // namespace

BootRead read_boot_sector(std::span<const std::uint8_t> bytes, std::uint64_t partition_length) {
  BootRead read;
  if (bytes.size() < 64) return {{}, BootProblem::not_fat};
  Layout& layout = read.layout;
  const std::uint8_t* b = bytes.data();
  layout.sector_size = read_u16(b + 0x0B);
  layout.sectors_per_cluster = b[0x0D];
  layout.reserved_sectors = read_u16(b + 0x0E);
  layout.fat_count = b[0x10];
  layout.root_entries = read_u16(b + 0x11);
  layout.total_sectors = read_u16(b + 0x13);
  layout.media = b[0x15];
  layout.sectors_per_fat = read_u16(b + 0x16);
  // DOS 3.3's block ends before the 32-bit count: it is read only when the
  // 16-bit one says there are more sectors than it can hold.
  if (layout.total_sectors == 0) layout.total_sectors = read_u32(b + 0x20);
  if (layout.sectors_per_fat == 0 && layout.root_entries == 0 && read_u32(b + 0x24) != 0 &&
      layout.sector_size != 0)
    return {layout, BootProblem::fat32};
  if (!plausible(layout) || layout.sectors_per_fat == 0) return {layout, BootProblem::not_fat};

  layout.first_fat_sector = layout.reserved_sectors;
  layout.first_root_sector = layout.reserved_sectors + layout.fat_count * layout.sectors_per_fat;
  layout.root_sectors = (layout.root_entries * 32 + layout.sector_size - 1) / layout.sector_size;
  layout.first_data_sector = layout.first_root_sector + layout.root_sectors;
  if (layout.first_data_sector >= layout.total_sectors) return {layout, BootProblem::not_fat};
  if (std::uint64_t{layout.total_sectors} * layout.sector_size > partition_length)
    return {layout, BootProblem::beyond_disk};
  layout.clusters = (layout.total_sectors - layout.first_data_sector) / layout.sectors_per_cluster;
  if (layout.clusters >= 65525) return {layout, BootProblem::fat32};
  layout.fat_bits = layout.clusters < 4085 ? 12 : 16;
  const std::uint64_t fat_bytes = std::uint64_t{layout.sectors_per_fat} * layout.sector_size;
  if (fat_bytes * 8 < (std::uint64_t{layout.clusters} + 2) * layout.fat_bits)
    return {layout, BootProblem::not_fat};
  return read;
}

}  // namespace platform::fat
