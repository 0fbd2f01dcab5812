// Formatting FAT16 volumes and making PC-9801 disk images.
#include "platform/fat_format.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/fat_boot_sector.h"
#include "platform/little_endian.h"

namespace platform::fat {

namespace {

constexpr std::uint32_t kRootEntries = 512;
constexpr std::uint8_t kMedia = 0xF8;

struct Shape {
  std::uint32_t total = 0;
  std::uint32_t per_cluster = 0;
  std::uint32_t per_fat = 0;
};

// The smallest cluster that keeps the count within FAT16's, and the FAT's size.
std::optional<Shape> shape_for(std::uint64_t length) {
  const std::uint64_t total = length / kNewSectorSize;
  if (total > 0xFFFF) return std::nullopt;  // the DOS 3.3 block counts in 16 bits
  const std::uint32_t root = kRootEntries * 32 / kNewSectorSize;
  for (std::uint32_t per_cluster = 1; per_cluster <= 64; per_cluster *= 2) {
    std::uint32_t per_fat = 1;
    std::uint32_t clusters = 0;
    for (int round = 0; round < 8; ++round) {
      const std::int64_t data = static_cast<std::int64_t>(total) - 1 - root - 2 * per_fat;
      if (data <= 0) return std::nullopt;
      clusters = static_cast<std::uint32_t>(data) / per_cluster;
      per_fat = ((clusters + 2) * 2 + kNewSectorSize - 1) / kNewSectorSize;
    }
    if (clusters < 4085) return std::nullopt;
    if (clusters < 65525) return Shape{static_cast<std::uint32_t>(total), per_cluster, per_fat};
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::uint8_t> new_volume_start(std::uint64_t length) {
  const std::optional<Shape> shape = shape_for(length);
  if (!shape) return {};
  const std::uint32_t root = kRootEntries * 32 / kNewSectorSize;
  std::vector<std::uint8_t> bytes(std::size_t{1 + 2 * shape->per_fat + root} * kNewSectorSize, 0);
  std::uint8_t* boot = bytes.data();
  boot[0] = 0xEB;
  boot[1] = 0x1E;
  boot[2] = 0x90;
  std::memcpy(boot + 3, "KZGEN1.0", 8);
  write_u16(boot + 0x0B, kNewSectorSize);
  boot[0x0D] = static_cast<std::uint8_t>(shape->per_cluster);
  write_u16(boot + 0x0E, 1);
  boot[0x10] = 2;
  write_u16(boot + 0x11, kRootEntries);
  write_u16(boot + 0x13, static_cast<std::uint16_t>(shape->total));
  boot[0x15] = kMedia;
  write_u16(boot + 0x16, static_cast<std::uint16_t>(shape->per_fat));
  write_u16(boot + 0x18, 17);
  write_u16(boot + 0x1A, 8);
  for (std::uint32_t copy = 0; copy < 2; ++copy) {
    std::uint8_t* fat = bytes.data() + std::size_t{1 + copy * shape->per_fat} * kNewSectorSize;
    write_u16(fat, 0xFFFE);  // NEC's first byte, not the media byte
    write_u16(fat + 2, 0xFFFF);
  }
  return bytes;
}

}  // namespace platform::fat

namespace platform::pc98 {

namespace {

bool write_all(int fd, std::uint64_t offset, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t put = pwrite(fd, bytes, size, static_cast<off_t>(offset));
    if (put <= 0) return false;
    bytes += put;
    size -= static_cast<std::size_t>(put);
    offset += static_cast<std::uint64_t>(put);
  }
  return true;
}

std::vector<std::uint8_t> header_of(const NewImage& image, std::uint32_t cylinders) {
  const std::uint64_t data = std::uint64_t{cylinders} * image.heads * image.sectors * kDeviceSector;
  std::vector<std::uint8_t> header;
  if (image.container == Container::nhd) {
    header.assign(512, 0);
    std::memcpy(header.data(), "T98HDDIMAGE.R0", 14);
    write_u32(header.data() + 0x110, 512);
    write_u32(header.data() + 0x114, cylinders);
    write_u16(header.data() + 0x118, static_cast<std::uint16_t>(image.heads));
    write_u16(header.data() + 0x11A, static_cast<std::uint16_t>(image.sectors));
    write_u16(header.data() + 0x11C, kDeviceSector);
  } else if (image.container == Container::hdi) {
    header.assign(4096, 0);
    write_u32(header.data() + 8, 4096);
    write_u32(header.data() + 12, static_cast<std::uint32_t>(data));
    write_u32(header.data() + 16, kDeviceSector);
    write_u32(header.data() + 20, image.sectors);
    write_u32(header.data() + 24, image.heads);
    write_u32(header.data() + 28, cylinders);
  }
  return header;
}

}  // namespace

std::string make_image(const std::string& path, const NewImage& image) {
  const auto refuse = [&](const std::string& why) { return path + ": " + why + "\n"; };
  const std::uint64_t cylinder = std::uint64_t{image.heads} * image.sectors * kDeviceSector;
  std::uint32_t cylinders = 1 + image.spare_cylinders;
  for (std::uint32_t size : image.partitions) cylinders += size;
  if (image.partitions.empty() || image.partitions.size() > kTableEntries)
    return refuse("区画の数が合いません");

  std::vector<std::uint8_t> table(kDeviceSector, 0);
  std::vector<std::vector<std::uint8_t>> volumes;
  std::uint32_t next = 1;
  for (std::size_t i = 0; i < image.partitions.size(); ++i) {
    volumes.push_back(fat::new_volume_start(image.partitions[i] * cylinder));
    if (volumes.back().empty()) return refuse("区画の大きさが FAT16 に合いません");
    TableEntry entry;
    entry.mid = 0xA0;
    entry.sid = 0xA1;
    entry.start_cylinder = static_cast<std::uint16_t>(next);
    entry.end_cylinder = static_cast<std::uint16_t>(next + image.partitions[i] - 1);
    entry.name = "MS-DOS 3.30     ";
    write_entry(entry, table.data() + i * TableEntry::kSize);
    next += image.partitions[i];
  }

  const std::vector<std::uint8_t> header = header_of(image, cylinders);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return refuse(std::string("イメージを作れません (") + std::strerror(errno) + ")");
  const std::uint64_t disk = header.size();
  std::vector<std::uint8_t> ipl(kDeviceSector, 0);
  ipl[510] = 0x55;
  ipl[511] = 0xAA;
  bool written = ftruncate(fd, static_cast<off_t>(disk + cylinders * cylinder)) == 0 &&
                 write_all(fd, 0, header.data(), header.size()) &&
                 write_all(fd, disk, ipl.data(), ipl.size()) &&
                 write_all(fd, disk + kDeviceSector, table.data(), table.size());
  std::uint64_t start = disk + cylinder;
  for (std::size_t i = 0; written && i < volumes.size(); ++i) {
    written = write_all(fd, start, volumes[i].data(), volumes[i].size());
    start += image.partitions[i] * cylinder;
  }
  written = written && fsync(fd) == 0;
  close(fd);
  if (written) return "";
  unlink(path.c_str());
  return refuse(std::string("イメージを書けません (") + std::strerror(errno) + ")");
}

}  // namespace platform::pc98
