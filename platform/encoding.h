// Conversion between the programs' Shift-JIS (code page 932) and UTF-8, used only
// at the edges: standard output, the terminal.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Bytes that are no Shift-JIS character become '?'.
std::string sjis_to_utf8(std::string_view sjis);
// Characters outside code page 932 are left out.
std::string utf8_to_sjis(std::string_view utf8);

}  // namespace platform
