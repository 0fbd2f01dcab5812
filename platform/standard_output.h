// Standard output in the locale's encoding: the programs print Shift-JIS, which
// is converted to UTF-8 when the locale's codeset is UTF-8 and written unchanged
// otherwise.
#pragma once

#include <string_view>

namespace platform {

// Reads the locale (LC_ALL, LC_CTYPE, LANG); call once at start.
void init_standard_output();
void print(std::string_view sjis);
void flush_standard_output();

}  // namespace platform
