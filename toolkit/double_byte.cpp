/*
 * Both functions find character boundaries by stepping from the first byte, since one byte value
 * can be the second half of a pair or a character of its own, depending on what precedes it.
 */
#include "toolkit/double_byte.h"

#include "store/sjis.h"

namespace toolkit {

namespace {

bool pair_at(std::string_view text, std::size_t i) {
  return i + 1 < text.size() && store::is_lead_byte(static_cast<unsigned char>(text[i])) &&
         store::is_trail_byte(static_cast<unsigned char>(text[i + 1]));
}

}  // namespace

bool double_byte_starts_at(std::string_view text, int n) {
  if (n < 0 || static_cast<std::size_t>(n) >= text.size()) return false;
  std::size_t i = 0;
  while (i < static_cast<std::size_t>(n)) {
    if (pair_at(text, i))
      i += 2;
    else if (store::is_lead_byte(static_cast<unsigned char>(text[i])))
      return false;
    else
      i += 1;
  }
  // A pair that straddles n carries i past it: with a pair at 0 and n = 1, i ends at 2 and the
  // result is false.
  return i == static_cast<std::size_t>(n) &&
         store::is_lead_byte(static_cast<unsigned char>(text[i]));
}

std::string_view fit_to_width(std::string_view text, int width) {
  if (width <= 0) return {};
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t size = pair_at(text, end) ? 2 : 1;
    if (end + size > static_cast<std::size_t>(width)) break;
    end += size;
  }
  return text.substr(0, end);
}

}  // namespace toolkit
