#include "maint/engine/header_image.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "store/byte_codec.h"
#include "store/message_range.h"

namespace maint::engine {

namespace {

// The host numbers at most 9999 messages, so the per-record passes stop there.
constexpr long kLastPassPosition = store::kHighestMessageNumber - 1;

using LiveCount = std::int16_t store::MessageHeader::*;

// Record `first` gets in `To` the number of live records among first .. last
// (step 1, From null), or the sum of `From` over first, first + step, ... up
// to last; false, and nothing written, when one of them is not whole. Only
// the fields counted and the count itself are read and written.
template <LiveCount From, LiveCount To>
bool count_into(HeaderImage& headers, long first, long last, long step) {
  if (first < 0 || last >= headers.count()) return false;
  int count = 0;
  for (long q = last; q >= first; q -= step) {
    if constexpr (From == nullptr)
      count += headers.field<&store::MessageHeader::erased>(q) == 0 ? 1 : 0;
    else
      count += headers.field<From>(q);
  }
  headers.set_field<To>(first, static_cast<std::int16_t>(count));
  return true;
}

void report(const PassStep& step, std::int64_t position) {
  if (step) step(position);
}

}  // namespace

std::size_t HeaderImage::read(long p, store::MessageHeader& header) const {
  std::array<std::uint8_t, store::kMessageHeaderSize> record{};
  std::size_t got = 0;
  if (p >= 0) {
    const std::size_t start = static_cast<std::size_t>(p) * store::kMessageHeaderSize;
    if (start < bytes_.size()) got = std::min(record.size(), bytes_.size() - start);
    if (got > 0) std::memcpy(record.data(), bytes_.data() + start, got);
  }
  store::decode_record(record, header);
  return got;
}

void HeaderImage::write(long p, const store::MessageHeader& header, std::size_t length) {
  if (p < 0) return;
  std::array<std::uint8_t, store::kMessageHeaderSize> record{};
  store::encode_record(header, record);
  const std::size_t start = static_cast<std::size_t>(p) * store::kMessageHeaderSize;
  if (start >= bytes_.size()) return;
  length = std::min({length, record.size(), bytes_.size() - start});
  std::memcpy(bytes_.data() + start, record.data(), length);
}

void adjust_text_offsets(HeaderImage& headers, std::int32_t cut_offset, const PassStep& step) {
  using store::MessageHeader;
  store::MessageHeader header;
  const long whole = headers.count();
  for (long p = 0; p <= kLastPassPosition; ++p) {
    report(step, p);
    if (p < whole) {
      headers.set_field<&MessageHeader::text_offset>(
          p, headers.field<&MessageHeader::text_offset>(p) - cut_offset);
      headers.set_field<&MessageHeader::live_1000>(p, 0);
      headers.set_field<&MessageHeader::live_100>(p, 0);
      headers.set_field<&MessageHeader::live_10>(p, 0);
      continue;
    }
    // A cut last record: as far as its bytes go.
    const std::size_t got = headers.read(p, header);
    if (got == 0) break;
    header.text_offset -= cut_offset;
    header.live_1000 = header.live_100 = header.live_10 = 0;
    headers.write(p, header, got);
  }
}

void adjust_threads(HeaderImage& headers, const store::MessageBoardRecord& board,
                    const std::function<bool(int)>& kept, const PassStep& step) {
  using store::MessageHeader;
  const long records = headers.count();
  store::MessageHeader header;
  for (long p = 0; p <= kLastPassPosition; ++p) {
    report(step, p);
    std::int16_t root = 0, next = 0;
    if (p < records) {
      if (kept(headers.field<&MessageHeader::thread_root>(p))) continue;
      // The thread's first message went: this one is the first now.
      root = headers.field<&MessageHeader::message_number>(p);
      headers.set_field<&MessageHeader::thread_root>(p, root);
      headers.set_field<&MessageHeader::back_link>(p, 0);
      next = headers.field<&MessageHeader::thread_next>(p);
    } else {
      // A cut last record: as far as its bytes go.
      const std::size_t got = headers.read(p, header);
      if (got == 0) break;
      if (kept(header.thread_root)) continue;
      header.thread_root = header.message_number;
      header.back_link = 0;
      headers.write(p, header, got);
      root = header.message_number;
      next = header.thread_next;
    }
    // Links that loop or lead nowhere stop after as many steps as there are
    // records.
    for (long steps = 0; steps < records; ++steps) {
      if (next == 0 || !board.number_in_range(next)) break;
      const long q = board.position_of_number(next);
      if (q < 0 || q >= records) break;
      headers.set_field<&MessageHeader::thread_root>(q, root);
      next = headers.field<&MessageHeader::thread_next>(q);
    }
  }
}

bool adjust_live_counts(HeaderImage& headers, long last, const PassStep& step) {
  // With every message removed there is nothing to count.
  if (headers.count() == 0) return true;
  using store::MessageHeader;
  for (long d = 0; d <= last; d += 10) {
    report(step, d);
    const long century = d - d % 100;
    const long millennium = d - d % 1000;
    const long century_top = std::min(last, century + 99);
    const long millennium_top = std::min(last, millennium + 999);
    // The century and millennium sums are taken again after every decade,
    // so they are complete once the last decade is counted.
    if (!count_into<nullptr, &MessageHeader::live_10>(headers, d, std::min(last, d + 9), 1) ||
        !count_into<&MessageHeader::live_10, &MessageHeader::live_100>(
            headers, century, century_top - century_top % 10, 10) ||
        !count_into<&MessageHeader::live_100, &MessageHeader::live_1000>(
            headers, millennium, millennium_top - millennium_top % 100, 100))
      return false;
  }
  return true;
}

}  // namespace maint::engine
