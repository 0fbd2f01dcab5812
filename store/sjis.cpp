#include "store/sjis.h"

namespace store {

bool ends_with_single_byte(std::string_view text, char c) {
  std::size_t i = 0;
  std::size_t last = std::string_view::npos;
  while (i < text.size()) {
    last = i;
    i += is_lead_byte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
  }
  return last != std::string_view::npos && i - last == 1 && text[last] == c;
}

}  // namespace store
