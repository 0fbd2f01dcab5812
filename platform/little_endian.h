// Little-endian fields of the disk structures the platform reads itself (disk
// image headers, partition tables, FAT volumes).
#pragma once

#include <cstdint>

namespace platform {

inline std::uint16_t read_u16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}
inline std::uint32_t read_u32(const std::uint8_t* bytes) {
  return std::uint32_t{read_u16(bytes)} | std::uint32_t{read_u16(bytes + 2)} << 16;
}
inline void write_u16(std::uint8_t* bytes, std::uint16_t value) {
  bytes[0] = static_cast<std::uint8_t>(value);
  bytes[1] = static_cast<std::uint8_t>(value >> 8);
}
inline void write_u32(std::uint8_t* bytes, std::uint32_t value) {
  write_u16(bytes, static_cast<std::uint16_t>(value));
  write_u16(bytes + 2, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace platform
