// Fixed-width text fields: W + 1 bytes holding at most W bytes of Shift-JIS text,
// NUL-padded, with NUL always in byte W. Every text field of every record is
// stored through the copier of its width, so a record always holds valid fields.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace store {

// The copier: takes the source up to its first NUL or W bytes (a double-byte
// character straddling the limit is cut in half, as on the host), fills the rest
// with NUL and stores NUL in byte W.
void copy_fixed(char* destination, std::size_t width, std::string_view source);

template <std::size_t W>
struct FixedText {
  static constexpr std::size_t width = W;
  static constexpr std::size_t stored_size = W + 1;
  std::array<char, W + 1> bytes{};

  FixedText() = default;
  explicit FixedText(std::string_view text) { assign(text); }

  void assign(std::string_view text) { copy_fixed(bytes.data(), W, text); }
  // The text up to its NUL, never longer than W even when a field read from a
  // file lacks its NUL.
  std::string_view view() const {
    std::size_t n = 0;
    while (n < W && bytes[n] != '\0') ++n;
    return {bytes.data(), n};
  }
  std::string str() const { return std::string(view()); }
  bool empty() const { return bytes[0] == '\0'; }
  bool operator==(const FixedText&) const = default;
};

}  // namespace store
