// A FAT12/FAT16 volume in a partition of an image file: its directories and
// files, read and changed in place of a host folder's.
//
// Rules:
// - Names are 8.3 in Shift-JIS. A new name is stored in upper case (ASCII
//   letters only, never a double-byte character's trail byte); a lookup
//   ignores ASCII case. A first byte 0xE5 is stored as 0x05. Long-name
//   entries of other systems are passed over, and removed with their file.
// - Every change is kept in memory, by logical sector, until the owner asks
//   for changes() and writes them (see platform/sector_journal.h); reading
//   sees the changes. discard() forgets them: the partition is as before.
// - New clusters follow a file's last one where they can, so that a file
//   written from start to end lies in one run.
// - link() gives a file a second entry that shares its clusters, in memory
//   only, as a hard link would on a folder: an entry that is written into
//   or cut gets a copy of its own first, one that goes leaves the clusters to
//   the other, and separate_shared() copies whatever is still shared before
//   the changes are written, so the disk never holds a chain twice. Such a
//   copy of clusters unchanged in memory is not read: copies() names it, for
//   the owner to make on the image before it writes changes().
// - Time stamps are DOS dates and times in local time.
// - Nothing outside the volume's bytes is read or written. A chain that
//   leaves the volume or loops is damage, reported, never followed.
//
//   auto opened = platform::fat::Volume::open(fd, partition.first_byte, partition.length, name);
//   auto file = opened.volume->find(opened.volume->root(), "KZ.BIN");
//   if (file) opened.volume->read(*file, 0, buffer, 2048);
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/fat_boot_sector.h"

namespace platform::fat {

namespace attribute {
inline constexpr std::uint8_t read_only = 0x01;
inline constexpr std::uint8_t hidden = 0x02;
inline constexpr std::uint8_t system = 0x04;
inline constexpr std::uint8_t volume_label = 0x08;
inline constexpr std::uint8_t directory = 0x10;
inline constexpr std::uint8_t archive = 0x20;
inline constexpr std::uint8_t long_name = 0x0F;
}  // namespace attribute

struct DosTime {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
};
DosTime dos_time(std::time_t seconds);
std::time_t host_time(DosTime stamp);

using ShortName = std::array<std::uint8_t, 11>;
// The stored form of "NAME.EXT", or nothing when it is no 8.3 name.
std::optional<ShortName> short_name(std::string_view name);
// "NAME.EXT" (no dot without an extension) of a stored name.
std::string display_name(const ShortName& stored);

enum class VolumeError {
  none,
  missing,    // no such file or directory
  exists,     // the new name is taken
  bad_name,   // no 8.3 name
  not_file,   // a directory where a file was meant, or the other way round
  not_empty,  // a directory that still holds entries
  no_space,   // no free cluster or directory entry
  damaged,    // the volume's structures do not add up
  io,         // the image could not be read
};

// One directory entry and where it is.
struct Node {
  std::uint32_t parent = 0;  // the first cluster of its directory, 0 for the root
  std::uint32_t index = 0;   // its entry's number in that directory
  bool is_root = false;
  ShortName name{};
  std::uint8_t attributes = 0;
  std::uint32_t first_cluster = 0;
  std::uint32_t size = 0;
  DosTime stamp;

  bool is_directory() const { return is_root || (attributes & attribute::directory) != 0; }
  std::string display() const { return display_name(name); }
};

// One changed logical sector: its byte offset in the volume and new bytes.
struct SectorChange {
  std::uint64_t offset = 0;
  const std::vector<std::uint8_t>* bytes = nullptr;
};

// Bytes to be copied within the volume when the changes are written, from
// where they stand on the image (before any change is written): a file's
// clusters copied for a link, without reading them into memory.
struct ClusterCopy {
  std::uint64_t from = 0;  // byte offsets in the volume
  std::uint64_t to = 0;
  std::uint64_t size = 0;
};

class Volume {
 public:
  struct Opened {
    std::unique_ptr<Volume> volume;
    std::string error;  // naming the volume, when it cannot be opened
  };
  // The volume in `length` bytes from `first_byte` of the image open as `fd`
  // (not owned); `name` names it in the error.
  static Opened open(int fd, std::uint64_t first_byte, std::uint64_t length, std::string_view name);

  const Layout& layout() const { return layout_; }
  VolumeError error() const { return error_; }

  Node root() const;
  // The entry named `name` (ASCII case ignored) in directory `directory`.
  std::optional<Node> find(const Node& directory, std::string_view name);
  // Calls `each` for every file and directory in `directory` ("." and ".."
  // and volume labels left out); false when the directory is damaged.
  bool list(const Node& directory, const std::function<void(const Node&)>& each);

  std::optional<Node> create_file(const Node& directory, std::string_view name, DosTime stamp);
  std::optional<Node> make_directory(const Node& directory, std::string_view name, DosTime stamp);
  // Bytes read from `offset`; fewer at the end of the file.
  std::size_t read(const Node& file, std::uint64_t offset, void* buffer, std::size_t size);
  // Bytes written from `offset` (the file grows, a gap filled with zeros);
  // fewer when the volume is full.
  std::size_t write(Node& file, std::uint64_t offset, const void* data, std::size_t size,
                    DosTime stamp);
  bool truncate(Node& file, std::uint32_t size, DosTime stamp);
  bool set_time(Node& node, DosTime stamp);
  // Renames like DOS: fails when the target name exists, and a directory
  // never goes into its own tree.
  bool rename(const Node& node, const Node& directory, std::string_view name);
  bool remove(const Node& node);  // a file, or an empty directory
  // A new entry `name` in `directory` for file `file`'s bytes, its time and
  // attributes; the two share the clusters until separate_shared().
  std::optional<Node> link(const Node& file, const Node& directory, std::string_view name);
  // Each entry that shares its clusters with an older one gets a copy of
  // them; false (no_space, damaged) when one cannot. Before changes() are
  // written.
  bool separate_shared();
  // `node` as its entry now stands (size, clusters, time), for a holder of
  // an older copy; false when the entry no longer holds that name.
  bool refresh(Node& node);

  // A point to come back to without a copy of the whole volume: from
  // checkpoint() on, each sector's change in memory is kept as it was before
  // its first change, with the caches; back_to_checkpoint() puts them back,
  // drop_checkpoint() forgets them. discard() and forget_changes() drop it.
  void checkpoint();
  void back_to_checkpoint();
  void drop_checkpoint() { checkpoint_.reset(); }

  // The changes in memory, in order of their offsets, and the copies to make
  // before them, in their order (none overlaps a change).
  std::vector<SectorChange> changes() const;
  const std::vector<ClusterCopy>& copies() const { return copies_; }
  bool changed() const { return !overlay_.empty() || !copies_.empty(); }
  void discard();
  // The changes are on the disk now: they become what the volume reads.
  void forget_changes();

  // Reads `size` bytes at `offset` of the volume as it is on the image,
  // without the changes; false on a short read.
  bool read_original(std::uint64_t offset, void* buffer, std::size_t size) const;
  // The same with the copies to be made: what the volume holds under the
  // changes in memory.
  bool read_unchanged(std::uint64_t offset, void* buffer, std::size_t size) const;

 private:
  Volume(int fd, std::uint64_t first_byte, std::uint64_t length, const Layout& layout);
  struct Directory {
    std::vector<std::uint8_t> bytes;      // every entry
    std::vector<std::uint32_t> clusters;  // empty for the root
  };

  bool read_bytes(std::uint64_t offset, void* buffer, std::size_t size);
  // A copy whose target holds bytes from `offset` to `end` becomes changes
  // in memory, to be written into.
  bool copies_into_changes(std::uint64_t offset, std::uint64_t end);
  bool overlaps_changes(std::uint64_t offset, std::uint64_t size) const;
  bool overlaps_copies(std::uint64_t offset, std::uint64_t size) const;
  bool write_bytes(std::uint64_t offset, const void* data, std::size_t size);
  bool load_fat();
  std::uint32_t fat_entry(std::uint32_t cluster) const;
  bool set_fat_entry(std::uint32_t cluster, std::uint32_t value);
  bool is_end(std::uint32_t value) const;
  bool chain(std::uint32_t first, std::vector<std::uint32_t>& clusters);
  // The chain from `first` as cached (valid until the next change of the
  // table); null when it is damaged.
  const std::vector<std::uint32_t>* cached_chain(std::uint32_t first);
  std::optional<std::uint32_t> allocate(std::uint32_t after);
  bool free_chain(std::uint32_t first);
  bool grow(std::vector<std::uint32_t>& clusters, std::size_t count, std::uint32_t& first);
  // The same on the cached chain from `first`, in place (a file written a
  // piece at a time would copy its chain at each piece); `whole` says
  // whether it got every cluster. Null when the chain is damaged.
  const std::vector<std::uint32_t>* grow_in_cache(std::uint32_t& first, std::size_t count,
                                                  bool& whole);

  Directory* directory(std::uint32_t first_cluster);
  std::uint64_t entry_offset(const Directory& directory, std::uint32_t dir_cluster,
                             std::uint32_t index) const;
  bool write_entry(std::uint32_t dir_cluster, std::uint32_t index, const std::uint8_t* entry);
  bool store(const Node& node);
  std::optional<std::uint32_t> free_slot(std::uint32_t dir_cluster);
  // The stored form of a name that is free in the directory, or nothing (the
  // error set: a bad name, a name taken, or damage met on the way).
  std::optional<ShortName> new_name(const Node& directory, std::string_view name);
  std::optional<Node> add_entry(const Node& directory, const ShortName& name,
                                std::uint8_t attributes, std::uint32_t first_cluster,
                                std::uint32_t size, DosTime stamp);
  bool erase_entry(std::uint32_t dir_cluster, std::uint32_t index);
  // Whether directory `target` lies outside the tree of `directory` (a
  // directory is never moved into itself).
  bool is_outside(std::uint32_t directory, std::uint32_t target);
  // `file` gets a copy of clusters it shares, and its entry names the copy.
  bool separate(Node& file);
  bool fail(VolumeError error);

  int fd_;
  std::uint64_t first_byte_;
  std::uint64_t length_;
  Layout layout_;
  VolumeError error_ = VolumeError::none;
  std::vector<std::uint8_t> fat_;
  std::uint32_t free_hint_ = 2;
  std::map<std::uint64_t, std::vector<std::uint8_t>> overlay_;  // by sector number
  std::vector<ClusterCopy> copies_;  // their targets never under overlay_
  std::unordered_map<std::uint32_t, Directory> directories_;
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> chains_;
  // An entry's place: its directory's first cluster and its index there.
  using Place = std::pair<std::uint32_t, std::uint32_t>;
  // By first cluster: the entries that share a chain, the oldest first.
  std::map<std::uint32_t, std::vector<Place>> shared_;
  struct Checkpoint {
    std::vector<std::uint8_t> fat;
    std::uint32_t free_hint = 2;
    VolumeError error = VolumeError::none;
    std::unordered_map<std::uint32_t, Directory> directories;
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> chains;
    std::map<std::uint32_t, std::vector<Place>> shared;
    std::vector<ClusterCopy> copies;
    // By sector number: its change in memory before the first write since,
    // nothing when it had none.
    std::map<std::uint64_t, std::optional<std::vector<std::uint8_t>>> sectors;
  };
  std::optional<Checkpoint> checkpoint_;
};

}  // namespace platform::fat
