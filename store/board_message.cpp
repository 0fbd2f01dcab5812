/*
 * Gives the shared tree code its message board side: texts, conversion between record and disk
 * image, defaults, and the forced values of place 0. A read passes from bytes to image to record
 * and is then corrected in decode; a write goes back through to_image. Refused jump replies are
 * kept as one bit per board.
 */
#include "store/board_message.h"

#include <bit>

#include "store/message_board_store.h"

namespace store {

const BoardKindTexts kMessageBoardKind = {
    "MBOARD.BIN",
    "MCHAIN.BIN",
    "メッセージボード%03d",
    "MESS%03d",
    "メッセージトップ",
    "メッセージボードコンフィグが無いので、新しく作ります",
    "%d 番以降のメッセージボードコンフィグが読めません\n",
    "%d 番以降のメッセージボードコンフィグが書けません\n",
    true,
};

bool MessageBoardRecord::jump_reply_denied(int n) const {
  // The check keeps the byte index inside the array. Board 10 is bit 0x80 >> 2 = 0x20 of byte 1.
  if (!is_board_number(n)) return false;
  return (jump_res_denied[static_cast<std::size_t>(n / 8)] & (0x80 >> (n % 8))) != 0;
}

void MessageBoardRecord::set_jump_reply_denied(int n, bool denied) {
  if (!is_board_number(n)) return;
  auto& byte = jump_res_denied[static_cast<std::size_t>(n / 8)];
  auto bit = static_cast<std::uint8_t>(0x80 >> (n % 8));
  byte = static_cast<std::uint8_t>(denied ? byte | bit : byte & ~bit);
}

int MessageBoardRecord::denied_jump_reply_count() const {
  int count = 0;
  for (std::uint8_t byte : jump_res_denied) count += std::popcount(byte);
  return count;
}

MessageBoardImage to_image(const MessageBoardRecord& record) {
  // The record has no field for the reserved bytes, so what a read found there is not carried into
  // the next write.
  MessageBoardImage image;
  common_to_image(record, image.common);
  image.res_allowed = record.res_allowed;
  image.default_jump = record.default_jump;
  image.one_line = record.one_line;
  image.forced_patrol = record.forced_patrol;
  image.jump_res_denied = record.jump_res_denied;
  return image;
}

void from_image(const MessageBoardImage& image, MessageBoardRecord& record) {
  common_from_image(image.common, record);
  record.res_allowed = image.res_allowed;
  record.default_jump = image.default_jump;
  record.one_line = image.one_line;
  record.forced_patrol = image.forced_patrol;
  record.jump_res_denied = image.jump_res_denied;
}

MessageBoardTree::MessageBoardTree() : TypedBoardTree(kMessageBoardKind, scan_message_headers) {
  // Called here and not in a base constructor, because it needs the records and this class's
  // overrides.
  create_records();
}

void MessageBoardTree::set_creation_defaults(int) {}

void MessageBoardTree::set_kind_defaults(int n) {
  MessageBoardRecord& r = (*this)[n];
  r.res_allowed = 1;
  r.default_jump = 0;
  r.one_line = 0;
  r.forced_patrol = 0;
  r.jump_res_denied.fill(0);
  // The cast limits the assignment to the message range; the rest of the record is untouched.
  static_cast<MessageRange&>(r) = MessageRange{};
}

void MessageBoardTree::decode(int n, ConstBoardRecordBytes bytes) {
  MessageBoardImage image;
  decode_record(bytes, image);
  MessageBoardRecord& r = (*this)[n];
  // Must follow from_image, which overwrites all the bits.
  from_image(image, r);
  // A board never refuses jump replies to itself.
  r.set_jump_reply_denied(n, false);
}

void MessageBoardTree::force_kind_top_values() {
  // force_top_values has already set the shared fields; the refusal bits of place 0 are kept as
  // they are.
  MessageBoardRecord& top = (*this)[0];
  top.res_allowed = 1;
  top.default_jump = 0;
  top.one_line = 0;
  top.forced_patrol = 0;
}

}  // namespace store
