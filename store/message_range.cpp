/*
 * Converts between message numbers and record positions, for plain and wrapped numbering, with the
 * message count as the limit.
 */
#include "store/message_range.h"

#include <algorithm>

namespace store {

namespace {

bool is_message_number(int n) {
  return n >= 1 && n <= kHighestMessageNumber;
}

// x modulo the cycle of message numbers, never negative.
int in_cycle(int x) {
  // The remainder keeps the sign of x: -9998 stays -9998, and adding the cycle makes it 1.
  return (x % kHighestMessageNumber + kHighestMessageNumber) % kHighestMessageNumber;
}

}  // namespace

int MessageRange::message_count() const {
  if (first_number == 0 || last_position < 0) return 0;
  // First 9998 and last 3 give 3 + 9999 - 9998 + 1 = 5 messages.
  int count = wrapped() ? last_number + kHighestMessageNumber - first_number + 1
                        : last_number - first_number + 1;
  return std::clamp(count, 0, last_position + 1);
}

bool MessageRange::number_in_range(int n) const {
  if (first_number == 0) return false;
  int position = 0;
  if (!wrapped()) {
    if (n < first_number || n > last_number) return false;
    position = n - first_number;
  } else {
    if (!is_message_number(n) || (last_number < n && n < first_number)) return false;
    position = in_cycle(n - first_number);
  }
  return position < message_count();
}

int MessageRange::position_of_number(int n) const {
  if (!number_in_range(n)) return -1;
  if (!wrapped()) return n - first_number;
  return in_cycle(n - first_number);
}

int MessageRange::number_at_position(int p) const {
  if (!wrapped()) return first_number + p;
  // Counted from 0 for the modulo: first 9998 and p = 2 give 9999, then 0, then number 1.
  return in_cycle(first_number - 1 + p) + 1;
}

}  // namespace store
