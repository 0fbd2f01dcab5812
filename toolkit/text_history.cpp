/*
 * Keeps the entries in most-recent-first order by rotating one slot to the front and overwriting
 * it.
 */
#include "toolkit/text_history.h"

#include <algorithm>

namespace toolkit {

std::string_view TextHistory::entry(int k) const {
  if (k < 0 || k >= size) return {};
  return entries_[k];
}

void TextHistory::remember(std::string_view text) {
  if (text.empty()) return;
  int k = 0;
  while (k < size && entries_[k] != text) ++k;
  if (k == size) k = size - 1;  // no equal entry: the oldest makes room
  // With k = 3, entries 0 to 2 move to 1 to 3 and slot 3 comes to the front.
  std::rotate(entries_.begin(), entries_.begin() + k, entries_.begin() + k + 1);
  entries_[0] = std::string(text);
}

void TextHistory::clear() {
  for (std::string& entry : entries_) entry.clear();
}

}  // namespace toolkit
