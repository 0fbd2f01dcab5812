// File boards: the FBOARD.BIN record and the file board tree.
//
//   store::FileBoardTree boards;           // names "ファイルボード%03d", labels "FILE%03d"
//   boards.set_scan([](store::FileBoardRecord& b) { /* count b's file entries */ });
//   auto result = boards.load();           // FBOARD.BIN, then FCHAIN.BIN
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "store/board_record.h"
#include "store/board_tree.h"
#include "store/shared_stream.h"

namespace store {

struct FileBoardRecord : BoardRecord {
  // Set when the record is created; resetting the defaults leaves them alone.
  std::int16_t download_level = 1;
  std::uint8_t upload_confirm = 0;
  // The number of file entries, in memory only; the entry count scan fills it.
  std::int16_t file_count = 0;
  // In memory only: the open header file of the board.
  SharedStream header_stream;
};

// FBOARD.BIN, record by record.
struct FileBoardImage {
  BoardCommonImage common;
  std::int16_t download_level = 0;
  std::uint8_t upload_confirm = 0;
  Bytes<72> reserved;

  bool operator==(const FileBoardImage&) const = default;
};

template <class Image, class Visit>
requires std::same_as<std::remove_const_t<Image>, FileBoardImage>
constexpr void visit_fields(Image& r, Visit&& v) {
  visit_common_fields(r.common, v);
  v(53, r.download_level);
  v(55, r.upload_confirm);
  v(56, r.reserved);
}

static_assert(layout_is_contiguous<FileBoardImage>(kBoardRecordSize));

FileBoardImage to_image(const FileBoardRecord& record);
// The stored fields only; the read-time corrections are the tree's.
void from_image(const FileBoardImage& image, FileBoardRecord& record);

extern const BoardKindTexts kFileBoardKind;

// Reading a record runs the entry count scan of store/file_board_store.h unless set_scan replaces
// it.
class FileBoardTree : public TypedBoardTree<FileBoardRecord> {
 public:
  FileBoardTree();

 protected:
  void set_creation_defaults(int n) override;
  void set_kind_defaults(int n) override;
  void decode(int n, ConstBoardRecordBytes bytes) override;
  void force_kind_top_values() override;
};

}  // namespace store
