#include "store/sjis.h"

namespace store {

bool ends_with_single_byte(std::string_view text, char c) {
  std::size_t i = 0;
  std::size_t last = std::string_view::npos;
  while (i < text.size()) {
    last = i;
    i += platform::character_length(text, i);
  }
  return last != std::string_view::npos && i - last == 1 && text[last] == c;
}

std::string drawable(std::string_view text) {
  std::string shown(text);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const auto c = static_cast<unsigned char>(shown[i]);
    if (is_lead_byte(c)) {
      if (i + 1 < shown.size() && is_trail_byte(static_cast<unsigned char>(shown[i + 1])))
        ++i;
      else
        shown[i] = ' ';
    } else if (c < 0x20 || c == 0x7F) {
      shown[i] = ' ';
    }
  }
  return shown;
}

}  // namespace store
