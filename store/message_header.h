// MHEADER.DAT: one 256-byte header record per message in posting order, record
// p at byte 256 * p, no file header. The tools interpret the named fields; every
// other byte is the host's and is copied unchanged.
#pragma once

#include <concepts>
#include <cstdint>

#include "store/byte_codec.h"

namespace store {

inline constexpr std::size_t kMessageHeaderSize = 256;
inline constexpr const char* kMessageHeaderFile = "MHEADER.DAT";
inline constexpr const char* kMessageTextFile = "MTEXT.DAT";

struct MessageHeader {
  std::uint8_t erased = 0;  // 0 = live
  std::int16_t message_number = 0;
  Bytes<4> host_3;
  Bytes<19> host_text_7;
  Bytes<61> host_text_26;
  std::int32_t time_stamp = 0;
  Bytes<8> host_91;
  Bytes<19> host_text_99;
  Bytes<61> host_text_118;
  std::int32_t text_offset = 0;  // where the body starts in MTEXT.DAT
  Bytes<2> host_183;
  std::int16_t thread_root = 0;  // first message of the thread
  std::int16_t back_link = 0;    // an earlier message of the thread, 0 = none
  std::int16_t thread_next = 0;  // next message of the thread, 0 = last
  Bytes<6> host_191;
  std::int16_t live_1000 = 0;  // at positions that are multiples of 1000
  std::int16_t live_100 = 0;   // at multiples of 100
  std::int16_t live_10 = 0;    // at multiples of 10: live records among p .. p + 9
  Bytes<4> host_203;
  Bytes<49> host_text_207;

  bool operator==(const MessageHeader&) const = default;
};

template <class Header, class Visit>
requires std::same_as<std::remove_const_t<Header>, MessageHeader>
constexpr void visit_fields(Header& h, Visit&& v) {
  v(0, h.erased);
  v(1, h.message_number);
  v(3, h.host_3);
  v(7, h.host_text_7);
  v(26, h.host_text_26);
  v(87, h.time_stamp);
  v(91, h.host_91);
  v(99, h.host_text_99);
  v(118, h.host_text_118);
  v(179, h.text_offset);
  v(183, h.host_183);
  v(185, h.thread_root);
  v(187, h.back_link);
  v(189, h.thread_next);
  v(191, h.host_191);
  v(197, h.live_1000);
  v(199, h.live_100);
  v(201, h.live_10);
  v(203, h.host_203);
  v(207, h.host_text_207);
}

static_assert(layout_is_contiguous<MessageHeader>(kMessageHeaderSize));

}  // namespace store
