// The FAT12/FAT16 volume: its table, directories and files over the image's
// bytes with the changes kept in memory.
#include "platform/fat_volume.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/ascii.h"
#include "platform/little_endian.h"
#include "platform/sjis_bytes.h"

namespace platform::fat {

namespace {

constexpr std::size_t kEntry = 32;
constexpr std::uint8_t kDeletedMark = 0xE5;
constexpr std::uint8_t kStoredE5 = 0x05;
constexpr std::string_view kForbidden = "\"*+,./:;<=>?[\\]| ";

bool valid_part(std::string_view part, std::size_t limit, std::uint8_t* out) {
  if (part.size() > limit) return false;
  for (std::size_t i = 0; i < part.size(); ++i) {
    const char c = part[i];
    if (is_lead_byte(c)) {
      if (i + 1 >= part.size() || !is_trail_byte(part[i + 1])) return false;
      out[i] = static_cast<std::uint8_t>(c);
      out[i + 1] = static_cast<std::uint8_t>(part[i + 1]);
      ++i;
      continue;
    }
    if (static_cast<unsigned char>(c) < 0x20 || kForbidden.find(c) != std::string_view::npos)
      return false;
    out[i] = static_cast<std::uint8_t>(ascii_upper(c));
  }
  return true;
}

Node node_of(const std::uint8_t* entry, std::uint32_t parent, std::uint32_t index) {
  Node node;
  node.parent = parent;
  node.index = index;
  std::copy_n(entry, 11, node.name.begin());
  node.attributes = entry[11];
  node.stamp = {read_u16(entry + 24), read_u16(entry + 22)};
  node.first_cluster = read_u16(entry + 26);
  node.size = read_u32(entry + 28);
  return node;
}

void encode(const Node& node, std::uint8_t* entry) {
  std::fill_n(entry, kEntry, 0);
  std::copy(node.name.begin(), node.name.end(), entry);
  entry[11] = node.attributes;
  write_u16(entry + 22, node.stamp.time);
  write_u16(entry + 24, node.stamp.date);
  write_u16(entry + 26, static_cast<std::uint16_t>(node.first_cluster));
  write_u32(entry + 28, node.size);
}

bool is_dot_entry(const std::uint8_t* entry) {
  return entry[0] == '.';
}

bool same_name(const std::uint8_t* stored, const ShortName& wanted) {
  for (std::size_t i = 0; i < 11; ++i) {
    if (ascii_upper(static_cast<char>(stored[i])) != static_cast<char>(wanted[i])) return false;
    // A double-byte character's trail byte is compared as it is.
    const std::uint8_t lead = i == 0 && stored[0] == kStoredE5 ? kDeletedMark : stored[i];
    if (is_lead_byte(static_cast<char>(lead)) && i + 1 < 11) {
      ++i;
      if (stored[i] != wanted[i]) return false;
    }
  }
  return true;
}

ShortName single_dot(char second) {
  ShortName name;
  name.fill(' ');
  name[0] = '.';
  if (second) name[1] = static_cast<std::uint8_t>(second);
  return name;
}

}  // namespace

DosTime dos_time(std::time_t seconds) {
  std::tm local{};
  localtime_r(&seconds, &local);
  const int year = std::clamp(local.tm_year + 1900, 1980, 2107);
  return {static_cast<std::uint16_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday),
          static_cast<std::uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2)};
}

std::time_t host_time(DosTime stamp) {
  std::tm local{};
  local.tm_year = (stamp.date >> 9) + 80;
  local.tm_mon = std::max((stamp.date >> 5 & 0x0F) - 1, 0);
  local.tm_mday = std::max(stamp.date & 0x1F, 1);
  local.tm_hour = stamp.time >> 11;
  local.tm_min = stamp.time >> 5 & 0x3F;
  local.tm_sec = (stamp.time & 0x1F) * 2;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

std::optional<ShortName> short_name(std::string_view name) {
  ShortName stored;
  stored.fill(' ');
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || (dot != std::string_view::npos && extension.empty())) return std::nullopt;
  if (!valid_part(base, 8, stored.data()) || !valid_part(extension, 3, stored.data() + 8))
    return std::nullopt;
  if (stored[0] == kDeletedMark) stored[0] = kStoredE5;
  return stored;
}

std::string display_name(const ShortName& stored) {
  std::string base(stored.begin(), stored.begin() + 8);
  std::string extension(stored.begin() + 8, stored.end());
  if (!base.empty() && static_cast<std::uint8_t>(base[0]) == kStoredE5)
    base[0] = static_cast<char>(kDeletedMark);
  base.erase(base.find_last_not_of(' ') + 1);
  extension.erase(extension.find_last_not_of(' ') + 1);
  return extension.empty() ? base : base + "." + extension;
}

Volume::Opened Volume::open(int fd, std::uint64_t first_byte, std::uint64_t length,
                            std::string_view name) {
  std::vector<std::uint8_t> boot(512);
  const ssize_t got = pread(fd, boot.data(), boot.size(), static_cast<off_t>(first_byte));
  const BootRead read =
      got == 512 ? read_boot_sector(boot, length) : BootRead{{}, BootProblem::not_fat};
  const auto refuse = [&](const char* why) {
    return Opened{nullptr, std::string(name) + ": " + why + "\n"};
  };
  switch (read.problem) {
    case BootProblem::none:
      break;
    case BootProblem::fat32:
      return refuse("FAT32 のボリュームには対応していません");
    case BootProblem::beyond_disk:
      return refuse("ボリュームが区画より大きくなっています");
    case BootProblem::not_fat:
      return refuse("区画のブートセクタが FAT12/FAT16 のものではありません");
  }
  std::unique_ptr<Volume> volume(new Volume(fd, first_byte, length, read.layout));
  if (!volume->load_fat()) return refuse("FAT を読めません");
  return {std::move(volume), ""};
}

Volume::Volume(int fd, std::uint64_t first_byte, std::uint64_t length, const Layout& layout)
    : fd_(fd), first_byte_(first_byte), length_(length), layout_(layout) {}

bool Volume::fail(VolumeError error) {
  error_ = error;
  return false;
}

bool Volume::read_original(std::uint64_t offset, void* buffer, std::size_t size) const {
  if (offset + size > length_) return false;
  auto* bytes = static_cast<char*>(buffer);
  while (size > 0) {
    const ssize_t got = pread(fd_, bytes, size, static_cast<off_t>(first_byte_ + offset));
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

bool Volume::read_unchanged(std::uint64_t offset, void* buffer, std::size_t size) const {
  if (!read_original(offset, buffer, size)) return false;
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  for (const ClusterCopy& copy : copies_) {
    const std::uint64_t start = std::max(copy.to, offset);
    const std::uint64_t end = std::min(copy.to + copy.size, offset + size);
    if (start < end && !read_original(copy.from + (start - copy.to), bytes + (start - offset),
                                      static_cast<std::size_t>(end - start)))
      return false;
  }
  return true;
}

bool Volume::overlaps_copies(std::uint64_t offset, std::uint64_t size) const {
  return std::any_of(copies_.begin(), copies_.end(), [&](const ClusterCopy& copy) {
    return (copy.to < offset + size && offset < copy.to + copy.size) ||
           (copy.from < offset + size && offset < copy.from + copy.size);
  });
}

bool Volume::overlaps_changes(std::uint64_t offset, std::uint64_t size) const {
  const std::uint32_t sector = layout_.sector_size;
  const auto it = overlay_.lower_bound(offset / sector);
  return it != overlay_.end() && it->first * sector < offset + size;
}

bool Volume::copies_into_changes(std::uint64_t offset, std::uint64_t end) {
  for (std::size_t i = 0; i < copies_.size();) {
    const ClusterCopy copy = copies_[i];
    if (!(copy.to < end && offset < copy.to + copy.size)) {
      ++i;
      continue;
    }
    std::vector<std::uint8_t> bytes(copy.size);
    if (!read_original(copy.from, bytes.data(), bytes.size())) return fail(VolumeError::io);
    copies_.erase(copies_.begin() + static_cast<long>(i));
    if (!write_bytes(copy.to, bytes.data(), bytes.size())) return false;
  }
  return true;
}

bool Volume::read_bytes(std::uint64_t offset, void* buffer, std::size_t size) {
  if (!read_unchanged(offset, buffer, size)) return fail(VolumeError::io);
  const std::uint32_t sector = layout_.sector_size;
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  for (auto it = overlay_.lower_bound(offset / sector);
       it != overlay_.end() && it->first * sector < offset + size; ++it) {
    const std::uint64_t start = std::max<std::uint64_t>(it->first * sector, offset);
    const std::uint64_t end = std::min<std::uint64_t>((it->first + 1) * sector, offset + size);
    std::memcpy(bytes + (start - offset), it->second.data() + (start - it->first * sector),
                end - start);
  }
  return true;
}

bool Volume::write_bytes(std::uint64_t offset, const void* data, std::size_t size) {
  const std::uint32_t sector = layout_.sector_size;
  if (offset + size > std::uint64_t{layout_.total_sectors} * sector)
    return fail(VolumeError::damaged);
  if (!copies_.empty() && !copies_into_changes(offset, offset + size)) return false;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const std::uint64_t number = offset / sector;
    const std::size_t within = offset % sector;
    const std::size_t piece = std::min<std::size_t>(size, sector - within);
    if (checkpoint_ && !checkpoint_->sectors.contains(number)) {
      const auto kept = overlay_.find(number);
      checkpoint_->sectors.emplace(
          number, kept == overlay_.end() ? std::nullopt
                                         : std::optional<std::vector<std::uint8_t>>(kept->second));
    }
    auto [it, added] = overlay_.try_emplace(number);
    if (added && piece == sector) {
      it->second.assign(bytes, bytes + sector);
    } else {
      if (added) {
        it->second.resize(sector);
        if (!read_original(number * sector, it->second.data(), sector)) {
          overlay_.erase(it);
          return fail(VolumeError::io);
        }
      }
      std::memcpy(it->second.data() + within, bytes, piece);
    }
    bytes += piece;
    offset += piece;
    size -= piece;
  }
  return true;
}

bool Volume::load_fat() {
  fat_.resize(std::size_t{layout_.sectors_per_fat} * layout_.sector_size);
  return read_bytes(std::uint64_t{layout_.first_fat_sector} * layout_.sector_size, fat_.data(),
                    fat_.size());
}

std::uint32_t Volume::fat_entry(std::uint32_t cluster) const {
  if (layout_.fat_bits == 16) return read_u16(fat_.data() + cluster * 2);
  const std::uint32_t pair = read_u16(fat_.data() + cluster * 3 / 2);
  return cluster % 2 ? pair >> 4 : pair & 0x0FFF;
}

bool Volume::set_fat_entry(std::uint32_t cluster, std::uint32_t value) {
  std::size_t at = 0;
  std::size_t width = 2;
  if (layout_.fat_bits == 16) {
    at = cluster * 2;
    write_u16(fat_.data() + at, static_cast<std::uint16_t>(value));
  } else {
    at = cluster * 3 / 2;
    std::uint16_t pair = read_u16(fat_.data() + at);
    pair = cluster % 2 ? static_cast<std::uint16_t>((pair & 0x000F) | value << 4)
                       : static_cast<std::uint16_t>((pair & 0xF000) | (value & 0x0FFF));
    write_u16(fat_.data() + at, pair);
  }
  for (std::uint32_t copy = 0; copy < layout_.fat_count; ++copy) {
    const std::uint64_t fat_start =
        (std::uint64_t{layout_.first_fat_sector} + copy * layout_.sectors_per_fat) *
        layout_.sector_size;
    if (!write_bytes(fat_start + at, fat_.data() + at, width)) return false;
  }
  return true;
}

bool Volume::is_end(std::uint32_t value) const {
  return value >= (layout_.fat_bits == 16 ? 0xFFF8u : 0xFF8u);
}

const std::vector<std::uint32_t>* Volume::cached_chain(std::uint32_t first) {
  static const std::vector<std::uint32_t> none;
  if (first == 0) return &none;
  if (auto cached = chains_.find(first); cached != chains_.end()) return &cached->second;
  std::vector<std::uint32_t> clusters;
  const std::uint32_t last = layout_.clusters + 1;
  for (std::uint32_t cluster = first; !is_end(cluster); cluster = fat_entry(cluster)) {
    if (cluster < 2 || cluster > last || clusters.size() > layout_.clusters) {
      fail(VolumeError::damaged);
      return nullptr;
    }
    clusters.push_back(cluster);
  }
  return &(chains_[first] = std::move(clusters));
}

bool Volume::chain(std::uint32_t first, std::vector<std::uint32_t>& clusters) {
  const std::vector<std::uint32_t>* cached = cached_chain(first);
  if (cached == nullptr) {
    clusters.clear();
    return false;
  }
  clusters = *cached;
  return true;
}

std::optional<std::uint32_t> Volume::allocate(std::uint32_t after) {
  const std::uint32_t last = layout_.clusters + 1;
  if (after >= 2 && after < last && fat_entry(after + 1) == 0) return after + 1;
  for (std::uint32_t step = 0; step < layout_.clusters; ++step) {
    const std::uint32_t cluster = 2 + (free_hint_ - 2 + step) % layout_.clusters;
    if (fat_entry(cluster) == 0) {
      free_hint_ = cluster;
      return cluster;
    }
  }
  fail(VolumeError::no_space);
  return std::nullopt;
}

bool Volume::grow(std::vector<std::uint32_t>& clusters, std::size_t count, std::uint32_t& first) {
  const std::uint32_t end_mark = layout_.fat_bits == 16 ? 0xFFFF : 0xFFF;
  const std::uint32_t old_first = first;
  bool whole = true;
  while (whole && clusters.size() < count) {
    const std::optional<std::uint32_t> next = allocate(clusters.empty() ? 0 : clusters.back());
    whole = next && set_fat_entry(*next, end_mark) &&
            (clusters.empty() || set_fat_entry(clusters.back(), *next));
    if (!whole) break;
    if (clusters.empty()) first = *next;
    clusters.push_back(*next);
  }
  // The clusters that were had belong to the chain, also when it could not
  // have them all.
  chains_.erase(old_first);
  if (first != 0) chains_[first] = clusters;
  return whole;
}

const std::vector<std::uint32_t>* Volume::grow_in_cache(std::uint32_t& first, std::size_t count,
                                                        bool& whole) {
  whole = true;
  const std::vector<std::uint32_t>* cached = cached_chain(first);
  if (cached == nullptr || cached->size() >= count) {
    whole = cached != nullptr;
    return cached;
  }
  const std::uint32_t end_mark = layout_.fat_bits == 16 ? 0xFFFF : 0xFFF;
  std::vector<std::uint32_t>* clusters = first == 0 ? nullptr : &chains_[first];
  while (clusters == nullptr || clusters->size() < count) {
    const std::optional<std::uint32_t> next = allocate(clusters == nullptr ? 0 : clusters->back());
    whole = next && set_fat_entry(*next, end_mark) &&
            (clusters == nullptr || set_fat_entry(clusters->back(), *next));
    if (!whole) break;
    if (clusters == nullptr) {
      first = *next;
      clusters = &chains_[first];
    }
    clusters->push_back(*next);
  }
  return clusters != nullptr ? clusters : cached;
}

bool Volume::free_chain(std::uint32_t first) {
  std::vector<std::uint32_t> clusters;
  if (!chain(first, clusters)) return false;
  for (std::uint32_t cluster : clusters)
    if (!set_fat_entry(cluster, 0)) return false;
  chains_.erase(first);
  return true;
}

Node Volume::root() const {
  Node node;
  node.is_root = true;
  node.attributes = attribute::directory;
  return node;
}

Volume::Directory* Volume::directory(std::uint32_t first_cluster) {
  if (auto it = directories_.find(first_cluster); it != directories_.end()) return &it->second;
  Directory loaded;
  if (first_cluster == 0) {
    loaded.bytes.resize(std::size_t{layout_.root_entries} * kEntry);
    if (!read_bytes(std::uint64_t{layout_.first_root_sector} * layout_.sector_size,
                    loaded.bytes.data(), loaded.bytes.size()))
      return nullptr;
  } else {
    if (!chain(first_cluster, loaded.clusters)) return nullptr;
    const std::size_t size = layout_.cluster_size();
    loaded.bytes.resize(loaded.clusters.size() * size);
    for (std::size_t i = 0; i < loaded.clusters.size(); ++i)
      if (!read_bytes(layout_.cluster_offset(loaded.clusters[i]), loaded.bytes.data() + i * size,
                      size))
        return nullptr;
  }
  return &directories_.emplace(first_cluster, std::move(loaded)).first->second;
}

std::uint64_t Volume::entry_offset(const Directory& dir, std::uint32_t dir_cluster,
                                   std::uint32_t index) const {
  const std::uint64_t at = std::uint64_t{index} * kEntry;
  if (dir_cluster == 0) return std::uint64_t{layout_.first_root_sector} * layout_.sector_size + at;
  const std::uint32_t size = layout_.cluster_size();
  return layout_.cluster_offset(dir.clusters[at / size]) + at % size;
}

bool Volume::write_entry(std::uint32_t dir_cluster, std::uint32_t index,
                         const std::uint8_t* entry) {
  Directory* dir = directory(dir_cluster);
  if (dir == nullptr) return false;
  std::copy_n(entry, kEntry, dir->bytes.data() + std::size_t{index} * kEntry);
  return write_bytes(entry_offset(*dir, dir_cluster, index), entry, kEntry);
}

bool Volume::store(const Node& node) {
  std::uint8_t entry[kEntry];
  encode(node, entry);
  return write_entry(node.parent, node.index, entry);
}

std::optional<Node> Volume::find(const Node& dir_node, std::string_view name) {
  if (!dir_node.is_directory()) {
    fail(VolumeError::not_file);
    return std::nullopt;
  }
  const std::optional<ShortName> wanted = short_name(name);
  const std::uint32_t dir_cluster = dir_node.is_root ? 0 : dir_node.first_cluster;
  Directory* dir = directory(dir_cluster);
  if (dir == nullptr) return std::nullopt;
  if (!wanted) {
    fail(VolumeError::missing);
    return std::nullopt;
  }
  const std::size_t entries = dir->bytes.size() / kEntry;
  for (std::size_t i = 0; i < entries; ++i) {
    const std::uint8_t* entry = dir->bytes.data() + i * kEntry;
    if (entry[0] == 0) break;
    if (entry[0] == kDeletedMark || entry[11] == attribute::long_name ||
        (entry[11] & attribute::volume_label) != 0 || is_dot_entry(entry))
      continue;
    if (same_name(entry, *wanted))
      return node_of(entry, dir_cluster, static_cast<std::uint32_t>(i));
  }
  fail(VolumeError::missing);
  return std::nullopt;
}

bool Volume::list(const Node& dir_node, const std::function<void(const Node&)>& each) {
  if (!dir_node.is_directory()) return fail(VolumeError::not_file);
  const std::uint32_t dir_cluster = dir_node.is_root ? 0 : dir_node.first_cluster;
  Directory* dir = directory(dir_cluster);
  if (dir == nullptr) return false;
  const std::vector<std::uint8_t> bytes = dir->bytes;  // `each` may change the directory
  for (std::size_t i = 0; i < bytes.size() / kEntry; ++i) {
    const std::uint8_t* entry = bytes.data() + i * kEntry;
    if (entry[0] == 0) break;
    if (entry[0] == kDeletedMark || entry[11] == attribute::long_name ||
        (entry[11] & attribute::volume_label) != 0 || is_dot_entry(entry))
      continue;
    each(node_of(entry, dir_cluster, static_cast<std::uint32_t>(i)));
  }
  return true;
}

std::optional<std::uint32_t> Volume::free_slot(std::uint32_t dir_cluster) {
  Directory* dir = directory(dir_cluster);
  if (dir == nullptr) return std::nullopt;
  const std::size_t entries = dir->bytes.size() / kEntry;
  for (std::size_t i = 0; i < entries; ++i) {
    const std::uint8_t first = dir->bytes[i * kEntry];
    if (first == 0 || first == kDeletedMark) return static_cast<std::uint32_t>(i);
  }
  if (dir_cluster == 0) {
    fail(VolumeError::no_space);
    return std::nullopt;
  }
  // A subdirectory grows by one cluster of free entries.
  std::vector<std::uint32_t> clusters = dir->clusters;
  std::uint32_t first = dir_cluster;
  if (!grow(clusters, clusters.size() + 1, first)) return std::nullopt;
  const std::vector<std::uint8_t> zeros(layout_.cluster_size(), 0);
  if (!write_bytes(layout_.cluster_offset(clusters.back()), zeros.data(), zeros.size()))
    return std::nullopt;
  dir->clusters = clusters;
  dir->bytes.resize(dir->bytes.size() + zeros.size(), 0);
  return static_cast<std::uint32_t>(entries);
}

std::optional<Node> Volume::add_entry(const Node& dir_node, const ShortName& name,
                                      std::uint8_t attributes, std::uint32_t first_cluster,
                                      std::uint32_t size, DosTime stamp) {
  const std::uint32_t dir_cluster = dir_node.is_root ? 0 : dir_node.first_cluster;
  const std::optional<std::uint32_t> slot = free_slot(dir_cluster);
  if (!slot) return std::nullopt;
  Node node;
  node.parent = dir_cluster;
  node.index = *slot;
  node.name = name;
  node.attributes = attributes;
  node.first_cluster = first_cluster;
  node.size = size;
  node.stamp = stamp;
  if (!store(node)) return std::nullopt;
  return node;
}

std::optional<ShortName> Volume::new_name(const Node& dir_node, std::string_view name) {
  const std::optional<ShortName> stored = short_name(name);
  if (!stored) {
    fail(VolumeError::bad_name);
    return std::nullopt;
  }
  if (find(dir_node, name)) {
    fail(VolumeError::exists);
    return std::nullopt;
  }
  if (error_ != VolumeError::missing) return std::nullopt;
  error_ = VolumeError::none;
  return stored;
}

std::optional<Node> Volume::create_file(const Node& dir_node, std::string_view name,
                                        DosTime stamp) {
  const std::optional<ShortName> stored = new_name(dir_node, name);
  if (!stored) return std::nullopt;
  return add_entry(dir_node, *stored, attribute::archive, 0, 0, stamp);
}

std::optional<Node> Volume::make_directory(const Node& dir_node, std::string_view name,
                                           DosTime stamp) {
  const std::optional<ShortName> stored = new_name(dir_node, name);
  if (!stored) return std::nullopt;
  std::vector<std::uint32_t> clusters;
  std::uint32_t first = 0;
  if (!grow(clusters, 1, first)) return std::nullopt;
  std::vector<std::uint8_t> bytes(layout_.cluster_size(), 0);
  Node dot;
  dot.name = single_dot(0);
  dot.attributes = attribute::directory;
  dot.first_cluster = first;
  dot.stamp = stamp;
  encode(dot, bytes.data());
  dot.name = single_dot('.');
  dot.first_cluster = dir_node.is_root ? 0 : dir_node.first_cluster;
  encode(dot, bytes.data() + kEntry);
  if (!write_bytes(layout_.cluster_offset(first), bytes.data(), bytes.size())) return std::nullopt;
  directories_[first] = Directory{bytes, clusters};
  return add_entry(dir_node, *stored, attribute::directory, first, 0, stamp);
}

std::size_t Volume::read(const Node& file, std::uint64_t offset, void* buffer, std::size_t size) {
  if (file.is_directory() || offset >= file.size) return 0;
  size = static_cast<std::size_t>(std::min<std::uint64_t>(size, file.size - offset));
  // Not copied: a read of a few kilobytes of a long file would copy its
  // whole chain each time.
  const std::vector<std::uint32_t>* chain = cached_chain(file.first_cluster);
  if (chain == nullptr) return 0;
  const std::vector<std::uint32_t>& clusters = *chain;
  const std::uint32_t cluster_size = layout_.cluster_size();
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const std::uint64_t at = offset + done;
    std::size_t index = at / cluster_size;
    if (index >= clusters.size()) break;
    // Clusters that follow each other on the disk are read in one piece (as
    // far as the read goes).
    const std::uint64_t wanted = size - done + at % cluster_size;
    std::size_t run = 1;
    while (index + run < clusters.size() && clusters[index + run] == clusters[index] + run &&
           run * std::uint64_t{cluster_size} < wanted)
      ++run;
    const std::size_t piece =
        std::min<std::uint64_t>(size - done, run * std::uint64_t{cluster_size} - at % cluster_size);
    if (!read_bytes(layout_.cluster_offset(clusters[index]) + at % cluster_size, bytes + done,
                    piece))
      break;
    done += piece;
  }
  return done;
}

std::size_t Volume::write(Node& file, std::uint64_t offset, const void* data, std::size_t size,
                          DosTime stamp) {
  if (file.is_directory()) {
    fail(VolumeError::not_file);
    return 0;
  }
  // As on a folder, writing nothing changes nothing (not DOS's cut at the
  // position).
  if (size == 0) return 0;
  const std::uint64_t end = offset + size;
  if (end > 0xFFFFFFFFu) {
    fail(VolumeError::no_space);
    return 0;
  }
  if (!separate(file)) return 0;
  const std::uint32_t cluster_size = layout_.cluster_size();
  const std::size_t needed = static_cast<std::size_t>((end + cluster_size - 1) / cluster_size);
  bool grown = true;
  const std::vector<std::uint32_t>* chain = grow_in_cache(file.first_cluster, needed, grown);
  if (chain == nullptr) return 0;
  const std::vector<std::uint32_t>& clusters = *chain;
  // What the clusters hold: the written bytes, zeros for a gap after the old end.
  const std::uint64_t room = std::uint64_t{clusters.size()} * cluster_size;
  const std::uint64_t writable_end = std::min(end, room);
  std::size_t written = 0;
  if (offset > file.size && file.size < writable_end) {
    const std::vector<std::uint8_t> zeros(cluster_size, 0);
    for (std::uint64_t at = file.size; at < std::min(offset, writable_end);) {
      const std::size_t piece = std::min<std::uint64_t>(std::min(offset, writable_end) - at,
                                                        cluster_size - at % cluster_size);
      write_bytes(layout_.cluster_offset(clusters[at / cluster_size]) + at % cluster_size,
                  zeros.data(), piece);
      at += piece;
    }
  }
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (offset + written < writable_end) {
    const std::uint64_t at = offset + written;
    const std::size_t piece =
        std::min<std::uint64_t>(writable_end - at, cluster_size - at % cluster_size);
    if (!write_bytes(layout_.cluster_offset(clusters[at / cluster_size]) + at % cluster_size,
                     bytes + written, piece))
      break;
    written += piece;
  }
  if (written > 0 || grown) {
    file.size = static_cast<std::uint32_t>(std::max<std::uint64_t>(file.size, offset + written));
    file.stamp = stamp;
    file.attributes |= attribute::archive;
    if (!store(file)) return 0;
  }
  if (!grown && written < size) fail(VolumeError::no_space);
  return written;
}

bool Volume::truncate(Node& file, std::uint32_t size, DosTime stamp) {
  if (file.is_directory()) return fail(VolumeError::not_file);
  if (!separate(file)) return false;
  if (size > file.size) {
    std::vector<std::uint8_t> zeros(size - file.size, 0);
    return write(file, file.size, zeros.data(), zeros.size(), stamp) == zeros.size();
  }
  std::vector<std::uint32_t> clusters;
  if (!chain(file.first_cluster, clusters)) return false;
  const std::uint32_t cluster_size = layout_.cluster_size();
  const std::size_t keep = (std::size_t{size} + cluster_size - 1) / cluster_size;
  if (keep < clusters.size()) {
    const std::uint32_t end_mark = layout_.fat_bits == 16 ? 0xFFFF : 0xFFF;
    chains_.erase(file.first_cluster);
    for (std::size_t i = keep; i < clusters.size(); ++i)
      if (!set_fat_entry(clusters[i], 0)) return false;
    if (keep == 0) {
      file.first_cluster = 0;
    } else {
      if (!set_fat_entry(clusters[keep - 1], end_mark)) return false;
      clusters.resize(keep);
      chains_[file.first_cluster] = clusters;
    }
  }
  file.size = size;
  file.stamp = stamp;
  file.attributes |= attribute::archive;
  return store(file);
}

bool Volume::set_time(Node& node, DosTime stamp) {
  if (node.is_root) return fail(VolumeError::not_file);
  node.stamp = stamp;
  return store(node);
}

bool Volume::erase_entry(std::uint32_t dir_cluster, std::uint32_t index) {
  Directory* dir = directory(dir_cluster);
  if (dir == nullptr) return false;
  std::uint8_t entry[kEntry];
  std::copy_n(dir->bytes.data() + std::size_t{index} * kEntry, kEntry, entry);
  entry[0] = kDeletedMark;
  if (!write_entry(dir_cluster, index, entry)) return false;
  // The long-name entries of another system that stand before it go with it.
  while (index > 0) {
    --index;
    std::copy_n(dir->bytes.data() + std::size_t{index} * kEntry, kEntry, entry);
    if (entry[0] == kDeletedMark || entry[11] != attribute::long_name) break;
    entry[0] = kDeletedMark;
    if (!write_entry(dir_cluster, index, entry)) return false;
  }
  return true;
}

bool Volume::is_outside(std::uint32_t directory, std::uint32_t target) {
  // Up from the target by the ".." entries, which the root ends.
  for (std::uint32_t step = 0; target != 0; ++step) {
    if (target == directory) return fail(VolumeError::bad_name);
    const Directory* dir = this->directory(target);
    if (dir == nullptr) return false;
    if (dir->bytes.size() < 2 * kEntry || step > layout_.clusters)
      return fail(VolumeError::damaged);
    target = read_u16(dir->bytes.data() + kEntry + 26);
  }
  return true;
}

bool Volume::rename(const Node& node, const Node& dir_node, std::string_view name) {
  if (node.is_root) return fail(VolumeError::not_file);
  const std::optional<ShortName> stored = short_name(name);
  if (!stored) return fail(VolumeError::bad_name);
  if (find(dir_node, name)) return fail(VolumeError::exists);
  if (error_ != VolumeError::missing) return false;
  error_ = VolumeError::none;
  const std::uint32_t target = dir_node.is_root ? 0 : dir_node.first_cluster;
  if (node.is_directory() && !is_outside(node.first_cluster, target)) return false;
  if (target == node.parent) {
    // In its own directory the entry keeps its place: no step leaves two.
    Node renamed = node;
    renamed.name = *stored;
    std::uint8_t entry[kEntry];
    encode(renamed, entry);
    Directory* dir = directory(node.parent);
    if (dir == nullptr) return false;
    std::copy_n(dir->bytes.data() + std::size_t{node.index} * kEntry + 12, 10, entry + 12);
    return write_entry(node.parent, node.index, entry);
  }
  const std::optional<Node> moved =
      add_entry(dir_node, *stored, node.attributes, node.first_cluster, node.size, node.stamp);
  if (!moved) return false;
  if (auto sharing = shared_.find(node.first_cluster); sharing != shared_.end())
    std::replace(sharing->second.begin(), sharing->second.end(), Place{node.parent, node.index},
                 Place{moved->parent, moved->index});
  if (!erase_entry(node.parent, node.index)) return false;
  if (node.is_directory() && node.first_cluster != 0) {
    // A moved directory's ".." names its new parent.
    Directory* moved = directory(node.first_cluster);
    if (moved == nullptr || moved->bytes.size() < 2 * kEntry) return fail(VolumeError::damaged);
    std::uint8_t entry[kEntry];
    std::copy_n(moved->bytes.data() + kEntry, kEntry, entry);
    write_u16(entry + 26, static_cast<std::uint16_t>(target));
    return write_entry(node.first_cluster, 1, entry);
  }
  return true;
}

bool Volume::remove(const Node& node) {
  if (node.is_root) return fail(VolumeError::not_file);
  if (node.is_directory()) {
    bool empty = true;
    if (!list(node, [&](const Node&) { empty = false; })) return false;
    if (!empty) return fail(VolumeError::not_empty);
    directories_.erase(node.first_cluster);
  }
  if (auto sharing = shared_.find(node.first_cluster); sharing != shared_.end()) {
    // The clusters stay with the entries that share them.
    std::erase(sharing->second, Place{node.parent, node.index});
    if (sharing->second.size() < 2) shared_.erase(sharing);
    return erase_entry(node.parent, node.index);
  }
  return free_chain(node.first_cluster) && erase_entry(node.parent, node.index);
}

std::optional<Node> Volume::link(const Node& file, const Node& dir_node, std::string_view name) {
  if (file.is_directory()) {
    fail(VolumeError::not_file);
    return std::nullopt;
  }
  const std::optional<ShortName> stored = new_name(dir_node, name);
  if (!stored) return std::nullopt;
  const std::optional<Node> added =
      add_entry(dir_node, *stored, file.attributes, file.first_cluster, file.size, file.stamp);
  if (!added || file.first_cluster == 0) return added;
  std::vector<Place>& places = shared_[file.first_cluster];
  if (places.empty()) places.push_back({file.parent, file.index});
  places.push_back({added->parent, added->index});
  return added;
}

bool Volume::separate(Node& file) {
  const auto sharing = shared_.find(file.first_cluster);
  if (sharing == shared_.end()) return true;
  std::vector<std::uint32_t> source;
  if (!chain(file.first_cluster, source)) return false;
  std::vector<std::uint32_t> copy;
  std::uint32_t first = 0;
  if (!grow(copy, source.size(), first)) {
    if (first != 0) free_chain(first);
    return false;
  }
  const std::uint32_t cluster_size = layout_.cluster_size();
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < source.size();) {
    // Clusters that follow each other on both sides are copied in one piece:
    // by the image itself when neither side is changed in memory or takes
    // part in another copy, through memory otherwise.
    std::size_t run = 1;
    while (i + run < source.size() && source[i + run] == source[i] + run &&
           copy[i + run] == copy[i] + run)
      ++run;
    const ClusterCopy piece{layout_.cluster_offset(source[i]), layout_.cluster_offset(copy[i]),
                            std::uint64_t{run} * cluster_size};
    if (!overlaps_changes(piece.from, piece.size) && !overlaps_changes(piece.to, piece.size) &&
        !overlaps_copies(piece.from, piece.size) && !overlaps_copies(piece.to, piece.size)) {
      copies_.push_back(piece);
      i += run;
      continue;
    }
    run = std::min<std::size_t>(run, 64);
    bytes.resize(run * cluster_size);
    if (!read_bytes(layout_.cluster_offset(source[i]), bytes.data(), bytes.size()) ||
        !write_bytes(layout_.cluster_offset(copy[i]), bytes.data(), bytes.size()))
      return false;
    i += run;
  }
  std::erase(sharing->second, Place{file.parent, file.index});
  if (sharing->second.size() < 2) shared_.erase(sharing);
  file.first_cluster = first;
  return store(file);
}

bool Volume::separate_shared() {
  std::vector<Place> later;
  for (const auto& sharing : shared_)
    later.insert(later.end(), sharing.second.begin() + 1, sharing.second.end());
  for (const auto& [parent, index] : later) {
    Directory* dir = directory(parent);
    if (dir == nullptr) return false;
    Node node = node_of(dir->bytes.data() + std::size_t{index} * kEntry, parent, index);
    if (!separate(node)) return false;
  }
  return true;
}

bool Volume::refresh(Node& node) {
  if (node.is_root) return true;
  Directory* dir = directory(node.parent);
  if (dir == nullptr || std::size_t{node.index} >= dir->bytes.size() / kEntry) return false;
  const Node now =
      node_of(dir->bytes.data() + std::size_t{node.index} * kEntry, node.parent, node.index);
  if (now.name != node.name || now.name[0] == kDeletedMark) return false;
  node = now;
  return true;
}

std::vector<SectorChange> Volume::changes() const {
  std::vector<SectorChange> list;
  list.reserve(overlay_.size());
  for (const auto& [number, bytes] : overlay_)
    list.push_back({number * layout_.sector_size, &bytes});
  return list;
}

void Volume::checkpoint() {
  checkpoint_ = Checkpoint{fat_, free_hint_, error_, directories_, chains_, shared_, copies_, {}};
}

void Volume::back_to_checkpoint() {
  if (!checkpoint_) return;
  for (auto& [number, bytes] : checkpoint_->sectors) {
    if (bytes)
      overlay_[number] = std::move(*bytes);
    else
      overlay_.erase(number);
  }
  fat_ = std::move(checkpoint_->fat);
  free_hint_ = checkpoint_->free_hint;
  error_ = checkpoint_->error;
  directories_ = std::move(checkpoint_->directories);
  chains_ = std::move(checkpoint_->chains);
  shared_ = std::move(checkpoint_->shared);
  copies_ = std::move(checkpoint_->copies);
  checkpoint_.reset();
}

void Volume::discard() {
  checkpoint_.reset();
  overlay_.clear();
  directories_.clear();
  chains_.clear();
  shared_.clear();
  copies_.clear();
  error_ = VolumeError::none;
  if (!load_fat()) error_ = VolumeError::io;
}

void Volume::forget_changes() {
  checkpoint_.reset();
  overlay_.clear();
  copies_.clear();
}

}  // namespace platform::fat
