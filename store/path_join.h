#pragma once

#include <string>
#include <string_view>

namespace store {

// The directory, a backslash unless it already ends in one, then the name; an
// empty directory gives the name alone. A 0x5C that is the second byte of a
// double-byte character does not count as the ending backslash.
std::string path_join(std::string_view directory, std::string_view name);

}  // namespace store
