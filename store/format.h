// printf-style formatting into a std::string. Widths such as %-36s count bytes,
// which is what the Shift-JIS screens and files expect.
#pragma once

#include <string>

namespace store {

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

}  // namespace store
