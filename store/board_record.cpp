/*
 * Copies the fields shared by both board kinds between a record and its disk image, and forces the
 * shared values of place 0. Each kind's own conversion adds the fields after them.
 */
#include "store/board_record.h"

namespace store {

void BoardRecord::set_name_with_full_capacity(std::string_view text) {
  name.set_capacity(static_cast<int>(kBoardNameWidth));
  name.copy_in(text);
}

void common_to_image(const BoardRecord& record, BoardCommonImage& image) {
  image.name.assign(record.name.view());
  image.label.assign(record.label.view());
  image.drive = record.drive;
  image.read_level = record.read_level;
  image.write_level = record.write_level;
  image.in_use = record.in_use;
  image.default_entry = record.default_entry;
  image.default_patrol = record.default_patrol;
  image.parent = record.parent;
  image.is_tree = record.is_tree;
}

// number and children are not part of the image and keep their values here; the children come from
// the chain file.
void common_from_image(const BoardCommonImage& image, BoardRecord& record) {
  record.name.assign(image.name.view());
  record.label.assign(image.label.view());
  record.drive = image.drive;
  record.read_level = image.read_level;
  record.write_level = image.write_level;
  record.in_use = image.in_use;
  record.default_entry = image.default_entry;
  record.default_patrol = image.default_patrol;
  record.parent = image.parent;
  record.is_tree = image.is_tree;
}

void force_common_top_values(BoardRecord& top) {
  top.read_level = 0;
  top.write_level = 0;
  top.in_use = 1;
  top.default_entry = 1;
  top.default_patrol = 1;
  // The top is its own parent, so placed() holds for it; -1 would make it a free board.
  top.parent = 0;
  top.is_tree = 1;
}

}  // namespace store
