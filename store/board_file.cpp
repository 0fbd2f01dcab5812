/*
 * Supplies what file boards add to the general board tree: their file names and texts, their extra
 * fields and the values these start with. A record read from disk goes through decode(), which
 * unpacks the bytes into an image, copies that into the record and then corrects the download
 * level. to_image and from_image must handle the same fields, or a value would be lost between
 * saving and loading.
 */
#include "store/board_file.h"

#include "store/file_board_store.h"

namespace store {

const BoardKindTexts kFileBoardKind = {
    "FBOARD.BIN",
    "FCHAIN.BIN",
    "ファイルボード%03d",
    "FILE%03d",
    "ファイルトップ",
    "ファイルボードコンフィグが無いので、新しく作ります",
    "%d 番以降のファイルボードコンフィグが読めません\n",
    "%d 番以降のファイルボードコンフィグが書けません\n",
    false,
};

FileBoardImage to_image(const FileBoardRecord& record) {
  FileBoardImage image;
  common_to_image(record, image.common);
  image.download_level = record.download_level;
  image.upload_confirm = record.upload_confirm;
  return image;
}

void from_image(const FileBoardImage& image, FileBoardRecord& record) {
  common_from_image(image.common, record);
  record.download_level = image.download_level;
  record.upload_confirm = image.upload_confirm;
}

FileBoardTree::FileBoardTree() : TypedBoardTree(kFileBoardKind, scan_file_entries) {
  create_records();
}

void FileBoardTree::set_creation_defaults(int n) {
  FileBoardRecord& r = (*this)[n];
  r.download_level = 1;
  r.upload_confirm = 0;
}

void FileBoardTree::set_kind_defaults(int n) {
  (*this)[n].file_count = 0;
}

void FileBoardTree::decode(int n, ConstBoardRecordBytes bytes) {
  FileBoardImage image;
  decode_record(bytes, image);
  FileBoardRecord& r = (*this)[n];
  // Has to come before the level check, because it overwrites download_level. A stored read level
  // of 3 with a download level of 1 ends as 3 and 3.
  from_image(image, r);
  // Whoever may read a board may also download from it.
  if (r.download_level < r.read_level) r.download_level = r.read_level;
}

void FileBoardTree::force_kind_top_values() {
  (*this)[0].download_level = 0;
}

}  // namespace store
