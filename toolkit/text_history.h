// The text history: 32 entries shared by every text field of the program,
// entry 0 the most recent; an entry is empty until filled.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace toolkit {

class TextHistory {
 public:
  static constexpr int size = 32;

  // Entry k, or "" outside 0-31.
  std::string_view entry(int k) const;
  // Puts a non-empty text at the front: an equal entry moves to the front (the
  // ones before it move down one), otherwise every entry moves down one and
  // the oldest is dropped.
  void remember(std::string_view text);
  void clear();

 private:
  std::array<std::string, size> entries_;
};

}  // namespace toolkit
