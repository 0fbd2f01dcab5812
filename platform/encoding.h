// Conversion between the programs' Shift-JIS (code page 932) and UTF-8, used only
// at the edges: standard output, the terminal, and the definition files that the
// converter reads and writes in UTF-8 when asked to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Bytes that are no Shift-JIS character become '?'.
std::string sjis_to_utf8(std::string_view sjis);
// Characters outside code page 932 are left out.
std::string utf8_to_sjis(std::string_view utf8);

// A place where a text could not be converted exactly: the offset of its '?'
// in the output, and the character there (kMalformed for bytes that are no
// character of the input's encoding).
struct EncodingProblem {
  static constexpr std::uint32_t kMalformed = 0xFFFFFFFF;
  std::size_t offset;
  std::uint32_t code_point;
};

// The conversions of whole files. A character without a form in the other
// encoding, or a malformed byte, becomes '?' and is reported; nothing is left
// out silently.
std::string utf8_to_sjis_checked(std::string_view utf8, std::vector<EncodingProblem>& problems);
std::string sjis_to_utf8_checked(std::string_view sjis, std::vector<EncodingProblem>& problems);

// True for a text that is well-formed UTF-8 and holds at least one sequence
// of three or four bytes: a file saved by a UTF-8 editor, which taken as
// Shift-JIS would be garbled. Japanese in UTF-8 always has such sequences;
// half-width katakana in Shift-JIS pair up only into two-byte ones, so a
// Shift-JIS file of them (or of plain ASCII) gives false.
bool is_utf8_text(std::string_view bytes);

}  // namespace platform
