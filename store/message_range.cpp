#include "store/message_range.h"

#include <algorithm>

namespace store {

namespace {

bool is_message_number(int n) {
  return n >= 1 && n <= kHighestMessageNumber;
}

}  // namespace

bool MessageRange::holds_numbers() const {
  return is_message_number(first_number) && is_message_number(last_number);
}

int MessageRange::message_count() const {
  if (!holds_numbers() || last_position < 0) return 0;
  int count = wrapped() ? last_number + kHighestMessageNumber - first_number + 1
                        : last_number - first_number + 1;
  return std::clamp(count, 0, last_position + 1);
}

bool MessageRange::number_in_range(int n) const {
  if (!holds_numbers()) return false;
  if (!wrapped()) return first_number <= n && n <= last_number;
  return n >= 1 && n <= kHighestMessageNumber && !(last_number < n && n < first_number);
}

int MessageRange::position_of_number(int n) const {
  if (!number_in_range(n)) return -1;
  if (!wrapped()) return n - first_number;
  return (n - first_number + kHighestMessageNumber) % kHighestMessageNumber;
}

int MessageRange::number_at_position(int p) const {
  if (!wrapped()) return first_number + p;
  return (first_number - 1 + p) % kHighestMessageNumber + 1;
}

}  // namespace store
