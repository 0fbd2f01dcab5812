#include "maint/commands/prune_count.h"

#include "maint/engine/maintenance_texts.h"
#include "platform/file.h"
#include "store/format.h"
#include "store/message_board_store.h"
#include "store/message_header.h"

namespace maint::commands {

namespace {

using texts::kRangeNotice;

}  // namespace

// std::tm counts years from 1900 and months from 0, so 1 March 1995 is passed as 95, 2, 1.
std::time_t local_midnight(const Date& day) {
  std::tm local{};
  local.tm_year = day.year - 1900;
  local.tm_mon = day.month - 1;
  local.tm_mday = day.day;
  local.tm_isdst = -1;  // whatever daylight saving time says for that day
  return std::mktime(&local);
}

Date days_before(std::time_t now, int days) {
  std::tm local{};
  localtime_r(&now, &local);
  local.tm_mday -= days;
  local.tm_hour = 12;  // away from any daylight saving change
  local.tm_isdst = -1;
  std::mktime(&local);
  return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

int count_older_than(const store::MessageBoardRecord& board, std::time_t cut) {
  const int count = board.message_count();
  auto headers = platform::File::open(store::message_header_path(board), platform::Intent::read);
  store::MessageHeader header;
  int n = 0;
  while (headers && n < count && store::read_message_header(*headers, n, header) == 0 &&
         static_cast<std::time_t>(header.time_stamp) < cut)
    ++n;
  return n;
}

RemovalCount removal_count(const store::MessageBoardRecord& board, const Arguments& arguments) {
  const int count = board.message_count();
  RemovalCount result;
  switch (arguments.prune_by) {
    case PruneBy::remove:
      if (arguments.count > count)
        result.error = "KZM: " + store::format(kRangeNotice, count);
      else
        result.n = arguments.count;
      break;
    case PruneBy::keep:
      result.n = count > arguments.count ? count - arguments.count : 0;
      break;
    case PruneBy::before:
      result.n = count_older_than(board, local_midnight(arguments.before));
      break;
    case PruneBy::older_than:
      result.n =
          count_older_than(board, local_midnight(days_before(std::time(nullptr), arguments.count)));
      break;
  }
  return result;
}

}  // namespace maint::commands
