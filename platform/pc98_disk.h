// PC-9801 hard-disk images: where a DOS partition's bytes lie in an image file.
//
// An image is one of
// - NHD: a 512-byte (or longer, as its header says) header starting with
//   "T98HDDIMAGE.R0", which gives the geometry and the header's size;
// - HDI: a header of eight little-endian 32-bit words (reserved, type, header
//   size, data size, sector size, sectors, heads, cylinders) without a magic,
//   taken for one only when the data size is the geometry's product and the
//   file holds header and data;
// - a raw copy of the whole disk, whose geometry is found from its partition
//   table: the entries begin on cylinders, so the geometry is the one under
//   which the chosen entry's start holds a FAT boot sector.
//
// The device's sector 1 holds the partition table: 16 entries of 32 bytes. An
// entry's system byte (without its active bit 0x80) tells a DOS partition:
// 0x01 FAT12, 0x11 or 0x21 FAT16. Partitions are counted from 1 over the DOS
// entries only. A start is (cylinder x heads + head) x sectors + sector; NEC
// writes the end as (0, 0, last cylinder), which includes that whole cylinder.
//
// Refused, with a text naming the image: 256-byte device sectors (SASI), a
// header or table that does not add up, a partition outside the disk, floppy
// images, a missing N-th DOS partition.
//
//   auto found = platform::pc98::find_partition(fd, "/srv/pc98.nhd", 1);
//   if (!found.partition) std::fputs(found.error.c_str(), stderr);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::pc98 {

enum class Container { nhd, hdi, raw };

inline constexpr std::uint32_t kDeviceSector = 512;

struct Geometry {
  std::uint32_t cylinders = 0;
  std::uint32_t heads = 0;
  std::uint32_t sectors = 0;  // per track
  std::uint32_t sector_size = kDeviceSector;
};

// One entry of the partition table, as stored.
struct TableEntry {
  static constexpr std::size_t kSize = 32;
  std::uint8_t mid = 0;
  std::uint8_t sid = 0;
  std::uint8_t start_sector = 0;
  std::uint8_t start_head = 0;
  std::uint16_t start_cylinder = 0;
  std::uint8_t end_sector = 0;
  std::uint8_t end_head = 0;
  std::uint16_t end_cylinder = 0;
  std::string name;  // 16 bytes

  bool empty() const { return mid == 0 && sid == 0; }
  bool is_dos() const;
};
inline constexpr std::size_t kTableEntries = 16;

TableEntry read_entry(const std::uint8_t* bytes);
void write_entry(const TableEntry& entry, std::uint8_t* bytes);

struct Partition {
  Container container = Container::raw;
  Geometry geometry;
  std::uint64_t disk_offset = 0;  // where the device's sector 0 lies in the file
  std::uint64_t first_byte = 0;   // the partition's first byte in the file
  std::uint64_t length = 0;       // its length in bytes
  int number = 1;                 // counted over the DOS entries
};

struct Found {
  std::optional<Partition> partition;
  std::string error;  // a line for the operator, naming the image, when not found
};

// The `number`-th DOS partition (from 1) of the image open as `fd`; `image`
// names it in the error.
Found find_partition(int fd, std::string_view image, int number);

// A drive's value "IMAGE#N" taken apart: the image file and the partition's
// number (1 without "#N"); nothing when N is a number outside 1 to 16.
struct ImageName {
  std::string path;
  int number = 1;
};
std::optional<ImageName> parse_image_name(std::string_view value);

}  // namespace platform::pc98
