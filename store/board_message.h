// Message boards: the MBOARD.BIN record and the message board tree.
//
//   store::MessageBoardTree boards;        // names "メッセージボード%03d", labels "MESS%03d"
//   boards.set_scan([](store::MessageBoardRecord& b) { /* refresh b's message range */ });
//   auto result = boards.load();           // MBOARD.BIN, then MCHAIN.BIN
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "store/board_record.h"
#include "store/board_tree.h"
#include "store/message_range.h"
#include "store/shared_stream.h"

namespace store {

using JumpReplyBits = std::array<std::uint8_t, kBoardCount / 8>;

// The message range (first_number, last_number, last_position) lives in memory
// only; the header scan fills it.
struct MessageBoardRecord : BoardRecord, MessageRange {
  std::uint8_t res_allowed = 1;
  std::int16_t default_jump = 0;  // board jumped to by default; 0 = none
  std::uint8_t one_line = 0;
  std::uint8_t forced_patrol = 0;
  JumpReplyBits jump_res_denied{};  // bit 0x80 >> (n % 8) of byte n / 8: replies to n refused
  // In memory only: the open header and text files of the board.
  SharedStream header_stream;
  SharedStream text_stream;

  // Jump replies to board n refused; false for any n outside 0-255.
  bool jump_reply_denied(int n) const;
  void set_jump_reply_denied(int n, bool denied);  // ignores n outside 0-255
  int denied_jump_reply_count() const;
};

// MBOARD.BIN, record by record.
struct MessageBoardImage {
  BoardCommonImage common;
  std::uint8_t res_allowed = 0;
  std::int16_t default_jump = 0;
  std::uint8_t one_line = 0;
  std::uint8_t forced_patrol = 0;
  JumpReplyBits jump_res_denied{};
  Bytes<38> reserved;

  bool operator==(const MessageBoardImage&) const = default;
};

template <class Image, class Visit>
requires std::same_as<std::remove_const_t<Image>, MessageBoardImage>
constexpr void visit_fields(Image& r, Visit&& v) {
  visit_common_fields(r.common, v);
  v(53, r.res_allowed);
  v(54, r.default_jump);
  v(56, r.one_line);
  v(57, r.forced_patrol);
  v(58, r.jump_res_denied);
  v(90, r.reserved);
}

static_assert(layout_is_contiguous<MessageBoardImage>(kBoardRecordSize));

MessageBoardImage to_image(const MessageBoardRecord& record);
// The stored fields only; the read-time corrections are the tree's.
void from_image(const MessageBoardImage& image, MessageBoardRecord& record);

extern const BoardKindTexts kMessageBoardKind;

// Reading a record runs the header scan of store/message_board_store.h unless set_scan replaces it.
class MessageBoardTree : public TypedBoardTree<MessageBoardRecord> {
 public:
  MessageBoardTree();

 protected:
  void set_creation_defaults(int n) override;
  void set_kind_defaults(int n) override;
  void decode(int n, ConstBoardRecordBytes bytes) override;
  void force_kind_top_values() override;
};

}  // namespace store
