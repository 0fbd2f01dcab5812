// Shift-JIS byte classes, the one definition the whole program uses: lead bytes
// 0x81-0x9F and 0xE0-0xFC start a double-byte character, trail bytes 0x40-0x7E
// and 0x80-0xFC (0x5C included) can be its second byte.
#pragma once

namespace platform {

constexpr bool is_lead_byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

constexpr bool is_trail_byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

}  // namespace platform
