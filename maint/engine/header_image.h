// A board's MHEADER.DAT held in memory, for the passes of a prune that adjust
// every record: the file is read once, the passes work on its bytes, and the
// result is saved once as a whole. The file holds at most 9999 records of 256
// bytes, so it fits easily.
//
// A record that the bytes hold only in part (a cut last record) is read as far
// as it goes, with zeros after, and written back as far: the image never grows
// and never loses a byte, as record-by-record updates of the file would not.
//
//   maint::engine::HeaderImage headers(std::move(bytes));
//   maint::engine::adjust_text_offsets(headers, cut_offset, {});
//   save(headers.bytes());
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/page_buffer.h"
#include "store/board_message.h"
#include "store/message_header.h"

namespace maint::engine {

// Called with the position a pass has reached, for a progress display; may be
// empty.
using PassStep = std::function<void(std::int64_t)>;

// The type of a field of the header record, from its member pointer.
template <class T>
T header_field_type(T store::MessageHeader::*);
template <auto Member>
using FieldType = decltype(header_field_type(Member));

class HeaderImage {
 public:
  explicit HeaderImage(platform::PageBuffer bytes) : bytes_(std::move(bytes)) {}

  // Whole records.
  long count() const { return static_cast<long>(bytes_.size() / store::kMessageHeaderSize); }
  // The bytes of record p that there are (0 to 256); the header is decoded
  // from them with zeros after.
  std::size_t read(long p, store::MessageHeader& header) const;
  bool read_whole(long p, store::MessageHeader& header) const {
    return read(p, header) == store::kMessageHeaderSize;
  }
  // Writes the first `length` bytes of the encoded record over record p,
  // within the bytes there are.
  void write(long p, const store::MessageHeader& header,
             std::size_t length = store::kMessageHeaderSize);

  // One integer field of whole record p where it lies, the record's other
  // bytes untouched, for the passes that look at a few fields of every
  // record: image.field<&MessageHeader::live_10>(p). Record p must be whole.
  template <auto Member>
  auto field(long p) const {
    FieldType<Member> value{};
    store::codec::read(std::span<const std::uint8_t>(bytes_), at<Member>(p), value);
    return value;
  }
  template <auto Member>
  void set_field(long p, FieldType<Member> value) {
    store::codec::write(std::span<std::uint8_t>(bytes_), at<Member>(p), value);
  }

  const platform::PageBuffer& bytes() const { return bytes_; }
  // The bytes, taken out of the image (which is then empty).
  platform::PageBuffer take_bytes() { return std::move(bytes_); }

 private:
  template <auto Member>
  static std::size_t at(long p) {
    constexpr std::size_t offset = store::field_offset(Member);
    return static_cast<std::size_t>(p) * store::kMessageHeaderSize + offset;
  }

  platform::PageBuffer bytes_;
};

// Every record's text offset moved down by `cut_offset`, its live counts
// cleared.
void adjust_text_offsets(HeaderImage& headers, std::int32_t cut_offset, const PassStep& step);

// Threads whose first message went: the first kept message of such a thread
// becomes its root, and every message after it along the thread names it.
// `board` carries the kept first and last numbers; `kept` says whether a
// thread root is among the kept messages.
void adjust_threads(HeaderImage& headers, const store::MessageBoardRecord& board,
                    const std::function<bool(int)>& kept, const PassStep& step);

// live_10, live_100 and live_1000 recounted for positions 0 to `last`. False
// when a record they need is missing or cut.
bool adjust_live_counts(HeaderImage& headers, long last, const PassStep& step);

}  // namespace maint::engine
