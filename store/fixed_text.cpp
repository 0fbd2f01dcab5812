/*
 * Copies one bounded text; as n stops at width, the fill always writes at least one NUL.
 */
#include "store/fixed_text.h"

#include <cstring>

namespace store {

void copy_fixed(char* destination, std::size_t width, std::string_view source) {
  std::size_t n = 0;
  while (n < width && n < source.size() && source[n] != '\0') ++n;
  std::memcpy(destination, source.data(), n);
  std::memset(destination + n, 0, width + 1 - n);
}

}  // namespace store
