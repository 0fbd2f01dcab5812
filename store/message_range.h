// The message range of a message board: the numbers of the first and the last
// header record and the position of the last one, as the header scan finds
// them. Messages are numbered 1 to 9999 in posting order and the numbering
// wraps from 9999 to 1; when last_number < first_number it has wrapped.
#pragma once

#include <cstdint>

namespace store {

inline constexpr int kHighestMessageNumber = 9999;

struct MessageRange {
  std::int16_t first_number = 0;    // 0: the board has no messages
  std::int16_t last_number = 0;     // 0 when there is none
  std::int16_t last_position = -1;  // -1 when the header file is empty

  bool wrapped() const { return last_number < first_number; }
  // Counted from the two numbers whatever they hold, one a host never writes
  // included, but never more than the header records that the file really
  // holds.
  int message_count() const;
  // Only numbers whose position lies among the counted records, so that no
  // position outside the file is ever named. Once the numbering has wrapped
  // only message numbers (1-9999) are in range: they make the cycle.
  bool number_in_range(int n) const;
  // -1 when n is not in range.
  int position_of_number(int n) const;
  int number_at_position(int p) const;
};

}  // namespace store
