// Finding a DOS partition in a PC-9801 hard-disk image.
#include "platform/pc98_disk.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "platform/ascii.h"
#include "platform/fat_boot_sector.h"
#include "platform/little_endian.h"

namespace platform::pc98 {

namespace {

constexpr std::string_view kNhdMagic = "T98HDDIMAGE.R0";
constexpr std::uint64_t kSmallestHardDisk = 2 * 1024 * 1024;

bool read_at(int fd, std::uint64_t offset, void* data, std::size_t size) {
  auto* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t got = pread(fd, bytes, size, static_cast<off_t>(offset));
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

std::uint64_t file_size(int fd) {
  const off_t end = lseek(fd, 0, SEEK_END);
  return end < 0 ? 0 : static_cast<std::uint64_t>(end);
}

// The disk inside the file: where its sector 0 is and its geometry (the
// cylinders only, for a raw disk, until the table is read).
struct Disk {
  Container container = Container::raw;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  Geometry geometry;
};

std::uint64_t product(const Geometry& g) {
  return std::uint64_t{g.cylinders} * g.heads * g.sectors * g.sector_size;
}

std::optional<Disk> nhd_disk(const std::uint8_t* header, std::uint64_t size) {
  if (std::string_view(reinterpret_cast<const char*>(header), kNhdMagic.size()) != kNhdMagic ||
      header[kNhdMagic.size()] != 0)
    return std::nullopt;
  Disk disk{Container::nhd, read_u32(header + 0x110), 0, {}};
  disk.geometry = {read_u32(header + 0x114), read_u16(header + 0x118), read_u16(header + 0x11A),
                   read_u16(header + 0x11C)};
  disk.length = product(disk.geometry);
  if (disk.offset < 0x120 || disk.length == 0 || disk.offset + disk.length > size) disk.length = 0;
  return disk;
}

std::optional<Disk> hdi_disk(const std::uint8_t* header, std::uint64_t size) {
  Disk disk{Container::hdi, read_u32(header + 8), read_u32(header + 12), {}};
  disk.geometry = {read_u32(header + 28), read_u32(header + 24), read_u32(header + 20),
                   read_u32(header + 16)};
  if (disk.length == 0 || disk.offset < 32 || disk.length != product(disk.geometry) ||
      disk.offset + disk.length > size)
    return std::nullopt;
  return disk;
}

struct Start {
  std::uint64_t sector = 0;  // the first device sector
  std::uint64_t end = 0;     // the device sector after the last
};

bool fits(const TableEntry& entry, const Geometry& g) {
  return entry.start_sector < g.sectors && entry.start_head < g.heads &&
         entry.end_sector < g.sectors && entry.end_head < g.heads;
}

Start extent(const TableEntry& entry, const Geometry& g) {
  const std::uint64_t track = g.sectors;
  const std::uint64_t cylinder = track * g.heads;
  Start start;
  start.sector = entry.start_cylinder * cylinder + entry.start_head * track + entry.start_sector;
  // NEC's (0, 0, last cylinder) includes the whole of that cylinder.
  if (entry.end_sector == 0 && entry.end_head == 0)
    start.end = (entry.end_cylinder + std::uint64_t{1}) * cylinder;
  else
    start.end = entry.end_cylinder * cylinder + entry.end_head * track + entry.end_sector + 1;
  return start;
}

// Whether a FAT volume begins at device sector `sector` of the disk.
bool volume_at(int fd, const Disk& disk, std::uint64_t sector, std::uint64_t length) {
  std::array<std::uint8_t, 64> boot{};
  const std::uint64_t offset = disk.offset + sector * kDeviceSector;
  if (offset + kDeviceSector > disk.offset + disk.length) return false;
  if (!read_at(fd, offset, boot.data(), boot.size())) return false;
  return fat::read_boot_sector(boot, length).problem != fat::BootProblem::not_fat;
}

// A raw disk's geometry: the one under which `entry` starts a FAT volume.
std::optional<Geometry> probe_geometry(int fd, const Disk& disk, const TableEntry& entry) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> candidates = {
      {8, 17}, {8, 32}, {8, 33}, {16, 63}, {4, 17}, {6, 17}, {15, 17}, {16, 17}};
  for (std::uint32_t heads = 1; heads <= 16; ++heads)
    for (std::uint32_t sectors = 1; sectors <= 255; ++sectors)
      candidates.emplace_back(heads, sectors);
  for (auto [heads, sectors] : candidates) {
    Geometry g{0, heads, sectors, kDeviceSector};
    if (!fits(entry, g)) continue;
    const std::uint64_t cylinder = std::uint64_t{heads} * sectors * kDeviceSector;
    g.cylinders = static_cast<std::uint32_t>(disk.length / cylinder);
    const Start start = extent(entry, g);
    if (start.end <= start.sector) continue;
    if (volume_at(fd, disk, start.sector, (start.end - start.sector) * kDeviceSector)) return g;
  }
  return std::nullopt;
}

std::string named(std::string_view image, const char* text) {
  return std::string(image) + ": " + text + "\n";
}

// The disk of the file, or a refusal in `error`.
std::optional<Disk> find_disk(int fd, std::string_view image, std::string& error) {
  std::array<std::uint8_t, 512> header{};
  const std::uint64_t size = file_size(fd);
  if (size < 2 * kDeviceSector || !read_at(fd, 0, header.data(), header.size())) {
    error = named(image, "ハードディスクのイメージではありません (短すぎます)");
    return std::nullopt;
  }
  std::optional<Disk> disk = nhd_disk(header.data(), size);
  if (disk && disk->length == 0) {
    error = named(image, "NHD イメージのヘッダが壊れています");
    return std::nullopt;
  }
  if (!disk) disk = hdi_disk(header.data(), size);
  if (!disk) disk = Disk{Container::raw, 0, size, {}};
  if (disk->container != Container::raw && disk->geometry.sector_size != kDeviceSector) {
    error = named(image, disk->geometry.sector_size == 256
                             ? "256 バイトセクタ (SASI) のイメージには対応していません"
                             : "セクタの大きさが 512 バイトでないイメージには対応していません");
    return std::nullopt;
  }
  if (disk->length < kSmallestHardDisk || volume_at(fd, *disk, 0, disk->length)) {
    error = named(image, "フロッピーディスクのイメージには対応していません");
    return std::nullopt;
  }
  return disk;
}

}  // namespace

bool TableEntry::is_dos() const {
  const int system = sid & 0x7F;
  return system == 0x01 || system == 0x11 || system == 0x21;
}

TableEntry read_entry(const std::uint8_t* bytes) {
  TableEntry entry;
  entry.mid = bytes[0];
  entry.sid = bytes[1];
  entry.start_sector = bytes[8];
  entry.start_head = bytes[9];
  entry.start_cylinder = read_u16(bytes + 10);
  entry.end_sector = bytes[12];
  entry.end_head = bytes[13];
  entry.end_cylinder = read_u16(bytes + 14);
  entry.name.assign(reinterpret_cast<const char*>(bytes + 16), 16);
  return entry;
}

void write_entry(const TableEntry& entry, std::uint8_t* bytes) {
  std::fill(bytes, bytes + TableEntry::kSize, 0);
  bytes[0] = entry.mid;
  bytes[1] = entry.sid;
  bytes[4] = entry.start_sector;  // the IPL starts with the partition
  bytes[5] = entry.start_head;
  write_u16(bytes + 6, entry.start_cylinder);
  bytes[8] = entry.start_sector;
  bytes[9] = entry.start_head;
  write_u16(bytes + 10, entry.start_cylinder);
  bytes[12] = entry.end_sector;
  bytes[13] = entry.end_head;
  write_u16(bytes + 14, entry.end_cylinder);
  std::copy_n(entry.name.data(), std::min<std::size_t>(entry.name.size(), 16), bytes + 16);
}

Found find_partition(int fd, std::string_view image, int number) {
  Found found;
  std::optional<Disk> disk = find_disk(fd, image, found.error);
  if (!disk) return found;

  std::array<std::uint8_t, kDeviceSector> table{};
  if (!read_at(fd, disk->offset + kDeviceSector, table.data(), table.size())) {
    found.error = named(image, "区画表を読めません");
    return found;
  }
  std::vector<TableEntry> dos;
  bool any = false;
  for (std::size_t i = 0; i < kTableEntries; ++i) {
    const TableEntry entry = read_entry(table.data() + i * TableEntry::kSize);
    any = any || !entry.empty();
    if (entry.is_dos()) dos.push_back(entry);
  }
  if (!any) {
    found.error = named(image, "区画表がありません");
    return found;
  }
  if (number < 1 || static_cast<std::size_t>(number) > dos.size()) {
    found.error = std::string(image) + ": DOS の区画 #" + std::to_string(number) +
                  " がありません (FAT12/FAT16 の区画は " + std::to_string(dos.size()) +
                  " 個です)\n";
    return found;
  }
  const TableEntry& entry = dos[static_cast<std::size_t>(number) - 1];
  if (disk->container == Container::raw) {
    std::optional<Geometry> geometry = probe_geometry(fd, *disk, entry);
    if (!geometry) {
      found.error =
          named(image, "区画表が壊れています (区画の始まりに FAT のボリュームがありません)");
      return found;
    }
    disk->geometry = *geometry;
  }
  const Geometry& g = disk->geometry;
  const Start start = extent(entry, g);
  const std::uint64_t disk_sectors = disk->length / kDeviceSector;
  if (g.heads == 0 || g.sectors == 0 || !fits(entry, g) || start.end <= start.sector) {
    found.error = named(image, "区画表が壊れています");
    return found;
  }
  if (start.sector >= disk_sectors || start.end > disk_sectors) {
    found.error = named(image, "区画がディスクの外にはみ出しています");
    return found;
  }
  found.partition = Partition{disk->container,
                              g,
                              disk->offset,
                              disk->offset + start.sector * kDeviceSector,
                              (start.end - start.sector) * kDeviceSector,
                              number};
  return found;
}

std::optional<ImageName> parse_image_name(std::string_view value) {
  ImageName name{std::string(value), 1};
  const std::size_t hash = value.rfind('#');
  if (hash == std::string_view::npos) return name;
  const std::string_view digits = value.substr(hash + 1);
  // A '#' that is no partition number's belongs to the file's name.
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), is_ascii_digit)) return name;
  int number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc{} || end != digits.data() + digits.size() || number < 1 ||
      number > static_cast<int>(kTableEntries))
    return std::nullopt;
  name.path = std::string(value.substr(0, hash));
  name.number = number;
  return name;
}

}  // namespace platform::pc98
