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

std::time_t local_midnight(const Date& day) {
  std::tm local{};
  local.tm_year = day.year - 1900;
  local.tm_mon = day.month - 1;
  local.tm_mday = day.day;
  local.tm_isdst = -1;  // whatever daylight saving time says for that day
  return std::mktime(&local);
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
    case PruneBy::before: {
      const std::time_t cut = local_midnight(arguments.before);
      auto headers =
          platform::File::open(store::message_header_path(board), platform::Intent::read);
      store::MessageHeader header;
      while (headers && result.n < count &&
             store::read_message_header(*headers, result.n, header) == 0 &&
             static_cast<std::time_t>(header.time_stamp) < cut)
        ++result.n;
      break;
    }
  }
  return result;
}

}  // namespace maint::commands
