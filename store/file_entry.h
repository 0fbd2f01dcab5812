// FHEADER.DAT: one 128-byte file entry per registered file of a file board,
// entry n (1-based) at byte 128 * (n - 1). The numbered files beside it are
// "FILE%04d.BIN" (the body), ".TXT" (the comment text) and ".ALS" (the alias
// list of the entries that stand for entry n).
#pragma once

#include <concepts>
#include <cstdint>

#include "store/byte_codec.h"
#include "store/fixed_text.h"

namespace store {

inline constexpr std::size_t kFileEntrySize = 128;
inline constexpr const char* kFileHeaderFile = "FHEADER.DAT";

namespace entry_flags {
inline constexpr std::uint16_t visibility = 0x0003;  // 0 public, 1 awaiting check, 2/3 secret
inline constexpr std::uint16_t has_aliases = 0x0004;
}  // namespace entry_flags

struct FileEntry {
  std::uint8_t erased = 0;     // 0 = live
  std::int32_t uploader = -2;  // user number; -2 in a blank entry
  FixedText<12> file_name;
  FixedText<40> comment;
  std::uint8_t has_comment_file = 0;
  std::int32_t file_size = 0;
  std::int32_t registered_time = 0;
  std::int32_t file_time = 0;
  std::int16_t list_counter = 0;
  std::uint16_t entry_flags = 0;
  std::int32_t release_time = 0;
  std::int32_t first_registered_time = 0;
  std::int32_t host_time_84 = 0;
  std::int16_t alias_board = 0;  // board of the entry an alias stands for; 0 = no alias
  std::int16_t alias_number = 0;
  Bytes<36> host_92;

  bool has_aliases() const { return (entry_flags & entry_flags::has_aliases) != 0; }
  bool operator==(const FileEntry&) const = default;
};

template <class Entry, class Visit>
requires std::same_as<std::remove_const_t<Entry>, FileEntry>
constexpr void visit_fields(Entry& e, Visit&& v) {
  v(0, e.erased);
  v(1, e.uploader);
  v(5, e.file_name);
  v(18, e.comment);
  v(59, e.has_comment_file);
  v(60, e.file_size);
  v(64, e.registered_time);
  v(68, e.file_time);
  v(72, e.list_counter);
  v(74, e.entry_flags);
  v(76, e.release_time);
  v(80, e.first_registered_time);
  v(84, e.host_time_84);
  v(88, e.alias_board);
  v(90, e.alias_number);
  v(92, e.host_92);
}

static_assert(layout_is_contiguous<FileEntry>(kFileEntrySize));

}  // namespace store
