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

class FileBoardTree : public BoardTree {
 public:
  // Refreshes a record's file count after it was read (when scanning is on).
  using Scan = std::function<void(FileBoardRecord&)>;

  FileBoardTree();

  FileBoardRecord& operator[](int n) { return records_.at(static_cast<std::size_t>(n)); }
  const FileBoardRecord& operator[](int n) const {
    return records_.at(static_cast<std::size_t>(n));
  }
  FileBoardRecord& record(int n) override { return (*this)[n]; }
  const FileBoardRecord& record(int n) const override { return (*this)[n]; }

  void set_scan(Scan scan) { scan_ = std::move(scan); }

 protected:
  void set_creation_defaults(int n) override;
  void set_kind_defaults(int n) override;
  void encode(int n, BoardRecordBytes bytes) const override;
  void decode(int n, ConstBoardRecordBytes bytes) override;
  void scan(int n) override;
  void force_kind_top_values() override;

 private:
  std::array<FileBoardRecord, kBoardCount> records_;
  Scan scan_;
};

}  // namespace store
