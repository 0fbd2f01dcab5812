// A PC-9801 disk image of any bytes: the partition table, the FAT volume's
// first bytes and a journal beside the image are taken as they come. Finding
// the partition, opening, listing and reading the volume never crash or loop,
// and a change of the volume (a new file written, a file linked twice and
// removed) never lies outside the partition; recovering the journal never
// writes outside the image's file.
//
// Input: the disk's sectors 0 and 1 (IPL and table), kz_fuzz::kFileSeparator,
// the volume's first bytes (placed at cylinder 1), kz_fuzz::kFileSeparator,
// the journal.
#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "platform/fat_volume.h"
#include "platform/pc98_disk.h"
#include "platform/sector_journal.h"

namespace {

constexpr std::size_t kCylinder = 8 * 17 * 512;
constexpr std::size_t kCylinders = 40;
constexpr std::size_t kHeader = 512;

std::string nhd_header() {
  std::string header(kHeader, '\0');
  header.replace(0, 14, "T98HDDIMAGE.R0");
  header[0x111] = 0x02;        // header size 512
  header[0x114] = kCylinders;  // cylinders
  header[0x118] = 8;           // heads
  header[0x11A] = 17;          // sectors
  header[0x11D] = 0x02;        // 512-byte sectors
  return header;
}

void put(int fd, std::size_t offset, std::string_view bytes) {
  KZ_FUZZ_CHECK(pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) ==
                static_cast<ssize_t>(bytes.size()));
}

// Reads every file and directory, a few levels deep.
void walk(platform::fat::Volume& volume, const platform::fat::Node& directory, int depth,
          std::size_t& budget) {
  volume.list(directory, [&](const platform::fat::Node& node) {
    if (budget == 0) return;
    --budget;
    if (node.is_directory()) {
      if (depth < 3) walk(volume, node, depth + 1, budget);
      return;
    }
    std::string bytes(std::min<std::uint32_t>(node.size, 1 << 16), '\0');
    KZ_FUZZ_CHECK(volume.read(node, 0, bytes.data(), bytes.size()) <= bytes.size());
  });
}

void change(platform::fat::Volume& volume, std::uint64_t length) {
  const platform::fat::DosTime stamp = platform::fat::dos_time(1700000000);
  if (auto file = volume.create_file(volume.root(), "NEW.DAT", stamp)) {
    const std::string bytes(3000, 'n');
    volume.write(*file, 0, bytes.data(), bytes.size(), stamp);
    volume.truncate(*file, 100, stamp);
  }
  platform::fat::Node first;
  bool found = false;
  volume.list(volume.root(), [&](const platform::fat::Node& node) {
    if (!found && !node.is_directory()) first = node, found = true;
  });
  if (found) {
    // Two links share the file's clusters; it goes, and the second link gets
    // a copy of them.
    volume.link(first, volume.root(), "LINKED.DAT");
    volume.link(first, volume.root(), "COPIED.DAT");
    volume.remove(first);
    volume.separate_shared();
  }
  for (const platform::fat::SectorChange& piece : volume.changes())
    KZ_FUZZ_CHECK(piece.offset + piece.bytes->size() <= length);
  for (const platform::fat::ClusterCopy& copy : volume.copies())
    KZ_FUZZ_CHECK(copy.from + copy.size <= length && copy.to + copy.size <= length);
}

}  // namespace

KZ_FUZZ_TARGET(disk_image) {
  auto& workspace = kz_fuzz::Workspace::enter();
  const auto parts = kz_fuzz::split_files(kz_fuzz::as_text(data, size), 3);
  const std::string image = workspace.host_path("DISK.NHD");
  const std::size_t file_size = kHeader + kCylinders * kCylinder;
  const int fd = open(image.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  KZ_FUZZ_CHECK(fd >= 0 && ftruncate(fd, static_cast<off_t>(file_size)) == 0);
  put(fd, 0, nhd_header());
  put(fd, kHeader, parts[0].substr(0, 1024));
  put(fd, kHeader + kCylinder, parts[1].substr(0, kCylinder));
  if (!parts[2].empty()) {
    workspace.write("DISK.KZJ", parts[2]);
    platform::sector_journal::recover(fd, image);
    KZ_FUZZ_CHECK(lseek(fd, 0, SEEK_END) == static_cast<off_t>(file_size));
  }
  for (int number : {1, 2}) {
    const platform::pc98::Found found = platform::pc98::find_partition(fd, image, number);
    if (!found.partition) {
      KZ_FUZZ_CHECK(!found.error.empty());
      continue;
    }
    KZ_FUZZ_CHECK(found.partition->first_byte + found.partition->length <= file_size);
    auto opened = platform::fat::Volume::open(fd, found.partition->first_byte,
                                              found.partition->length, image);
    if (!opened.volume) continue;
    std::size_t budget = 300;
    walk(*opened.volume, opened.volume->root(), 0, budget);
    change(*opened.volume, found.partition->length);
  }
  close(fd);
}
