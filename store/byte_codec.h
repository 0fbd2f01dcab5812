// Little-endian field codec for the fixed-size records of the data files.
//
// A record type describes its disk layout once, as a visitor over its fields:
//
//   template <class Record, class Visit> void visit_fields(Record& r, Visit&& v) {
//     v(0, r.format_word1);   // offset, field
//     v(4, r.netname);
//   }
//
// decode_record/encode_record run that visitor with a reader or a writer, and
// layout_is_contiguous checks at compile time that every field starts where the
// one before it ended and that the last one ends at the record size. The width of
// each field follows from its type: 1, 2 or 4 for integers, W + 1 for FixedText<W>,
// N for Bytes<N>, element width times N for std::array.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "store/fixed_text.h"

namespace store {

// Bytes kept as they are (reserved areas).
template <std::size_t N>
struct Bytes {
  std::array<std::uint8_t, N> bytes{};
  bool operator==(const Bytes&) const = default;
};

template <class T>
struct FieldWidth;
template <class T>
requires std::is_integral_v<T>
struct FieldWidth<T> {
  static constexpr std::size_t value = sizeof(T);
};
template <std::size_t W>
struct FieldWidth<FixedText<W>> {
  static constexpr std::size_t value = W + 1;
};
template <std::size_t N>
struct FieldWidth<Bytes<N>> {
  static constexpr std::size_t value = N;
};
template <class T, std::size_t N>
struct FieldWidth<std::array<T, N>> {
  static constexpr std::size_t value = FieldWidth<T>::value * N;
};
template <class T>
inline constexpr std::size_t field_width = FieldWidth<std::remove_cv_t<T>>::value;

namespace codec {

template <class T>
requires std::is_integral_v<T>
constexpr void read(std::span<const std::uint8_t> bytes, std::size_t offset, T& value) {
  std::make_unsigned_t<T> raw = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i)
    raw |= static_cast<std::make_unsigned_t<T>>(bytes[offset + i]) << (8 * i);
  value = static_cast<T>(raw);
}
template <class T>
requires std::is_integral_v<T>
constexpr void write(std::span<std::uint8_t> bytes, std::size_t offset, T value) {
  auto raw = static_cast<std::make_unsigned_t<T>>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i)
    bytes[offset + i] = static_cast<std::uint8_t>(raw >> (8 * i));
}

// A text field is read as it lies on disk, bytes after its NUL included, so
// that writing the record back loses nothing; its text never reads past W bytes.
template <std::size_t W>
void read(std::span<const std::uint8_t> bytes, std::size_t offset, FixedText<W>& value) {
  for (std::size_t i = 0; i <= W; ++i) value.bytes[i] = static_cast<char>(bytes[offset + i]);
}
template <std::size_t W>
void write(std::span<std::uint8_t> bytes, std::size_t offset, const FixedText<W>& value) {
  for (std::size_t i = 0; i <= W; ++i)
    bytes[offset + i] = static_cast<std::uint8_t>(value.bytes[i]);
}

template <std::size_t N>
void read(std::span<const std::uint8_t> bytes, std::size_t offset, Bytes<N>& value) {
  for (std::size_t i = 0; i < N; ++i) value.bytes[i] = bytes[offset + i];
}
template <std::size_t N>
void write(std::span<std::uint8_t> bytes, std::size_t offset, const Bytes<N>& value) {
  for (std::size_t i = 0; i < N; ++i) bytes[offset + i] = value.bytes[i];
}

template <class T, std::size_t N>
void read(std::span<const std::uint8_t> bytes, std::size_t offset, std::array<T, N>& values) {
  for (std::size_t i = 0; i < N; ++i) read(bytes, offset + i * field_width<T>, values[i]);
}
template <class T, std::size_t N>
void write(std::span<std::uint8_t> bytes, std::size_t offset, const std::array<T, N>& values) {
  for (std::size_t i = 0; i < N; ++i) write(bytes, offset + i * field_width<T>, values[i]);
}

}  // namespace codec

template <class Record>
void decode_record(std::span<const std::uint8_t> bytes, Record& record) {
  visit_fields(record, [&](std::size_t offset, auto& field) { codec::read(bytes, offset, field); });
}

template <class Record>
void encode_record(const Record& record, std::span<std::uint8_t> bytes) {
  visit_fields(record,
               [&](std::size_t offset, const auto& field) { codec::write(bytes, offset, field); });
}

// Where a field of Record lies in its layout, for code that reads or writes
// one field in place: field_offset(&MessageHeader::live_10) is 201.
template <class Record, class T>
constexpr std::size_t field_offset(T Record::*member) {
  Record record{};
  std::size_t found = 0;
  visit_fields(record, [&](std::size_t offset, const auto& field) {
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field)>, T>)
      if (&field == &(record.*member)) found = offset;
  });
  return found;
}

// True when the fields of Record cover 0 .. size exactly, in order, without gaps.
template <class Record>
constexpr bool layout_is_contiguous(std::size_t size) {
  Record record{};
  std::size_t next = 0;
  bool contiguous = true;
  visit_fields(record, [&](std::size_t offset, const auto& field) {
    if (offset != next) contiguous = false;
    next = offset + field_width<std::remove_cvref_t<decltype(field)>>;
  });
  return contiguous && next == size;
}

}  // namespace store
