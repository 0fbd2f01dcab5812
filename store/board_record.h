// Board records: what message boards and file boards have in common. Each tree
// has 256 places, 0-255; place 0 is the top tree. A place is a tree (a node
// with an ordered list of children) or a board (a leaf holding messages or
// files); it is placed when its parent is not -1, otherwise it is a free board
// that exists in the record file but not in the hierarchy.
//
// On disk every record is 128 bytes, little-endian; record n lies at n * 128.
// Bytes 0-52 are laid out alike for both kinds (BoardCommonImage); the rest is
// the kind's own (store/board_message.h, store/board_file.h).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "store/byte_codec.h"
#include "store/fixed_text.h"
#include "store/owned_string.h"

namespace store {

inline constexpr int kBoardCount = 256;
inline constexpr std::size_t kBoardRecordSize = 128;
inline constexpr std::size_t kBoardNameWidth = 32;
inline constexpr int kNotPlaced = -1;

constexpr bool is_board_number(int n) {
  return n >= 0 && n < kBoardCount;
}

using BoardLabel = FixedText<8>;
using BoardNameText = FixedText<kBoardNameWidth>;

// The fields both kinds share, in memory.
struct BoardRecord {
  std::int16_t number = 0;  // the record's own place, from its array index
  OwnedString name;         // at most 32 bytes
  BoardLabel label;         // also the name of the board's data directory
  std::uint8_t drive = 'A';
  std::int16_t read_level = 7;
  std::int16_t write_level = 7;
  std::uint8_t in_use = 0;
  std::uint8_t default_entry = 0;
  std::uint8_t default_patrol = 1;
  std::int16_t parent = kNotPlaced;
  std::uint8_t is_tree = 0;
  std::vector<std::int16_t> children;  // child places of a tree, in menu order

  bool placed() const { return parent != kNotPlaced; }
  // A name as the defaults and the setup program give it: capacity 32, so that
  // the name can be edited up to its full width.
  void set_name_with_full_capacity(std::string_view text);
};

// The shared part of the disk record, bytes 0-52.
struct BoardCommonImage {
  BoardNameText name;
  BoardLabel label;
  std::uint8_t drive = 0;
  std::int16_t read_level = 0;
  std::int16_t write_level = 0;
  std::uint8_t in_use = 0;
  std::uint8_t default_entry = 0;
  std::uint8_t default_patrol = 0;
  std::int16_t parent = 0;
  std::uint8_t is_tree = 0;

  bool operator==(const BoardCommonImage&) const = default;
};

inline constexpr std::size_t kBoardCommonImageEnd = 53;

template <class Image, class Visit>
constexpr void visit_common_fields(Image& r, Visit&& v) {
  v(0, r.name);
  v(33, r.label);
  v(42, r.drive);
  v(43, r.read_level);
  v(45, r.write_level);
  v(47, r.in_use);
  v(48, r.default_entry);
  v(49, r.default_patrol);
  v(50, r.parent);
  v(52, r.is_tree);
}

// Record to disk: the name and the label go through their fixed-width copiers.
void common_to_image(const BoardRecord& record, BoardCommonImage& image);
// Disk to record: the name takes the capacity of the stored text, the label is
// copied through the 8-byte copier (bytes after its NUL are not kept).
void common_from_image(const BoardCommonImage& image, BoardRecord& record);

// The values the top tree always has when it is saved or built by the converter
// (the shared part; each kind adds its own).
void force_common_top_values(BoardRecord& top);

}  // namespace store
