// How many of the oldest messages a prune on the command line removes: the
// number that the screens' count dialog would be given for the same run.
//
//   --remove N   N, which must lie in 1 to the board's count as in the dialog
//   --keep N     the count less N, or none when the board holds N or fewer
//   --before D   the records from the first on whose time stamp lies before
//                the local midnight that starts day D, up to the first that
//                does not
//   --older-than DAYS  as --before the day DAYS days before today
#pragma once

#include <ctime>
#include <string>

#include "maint/commands/command_line.h"
#include "store/board_message.h"

namespace maint::commands {

struct RemovalCount {
  int n = 0;          // 0: nothing to remove
  std::string error;  // a count outside the board's range (Shift-JIS), a usage error
};

// The board's range as the header scan found it; --before reads the header
// file for reading only.
RemovalCount removal_count(const store::MessageBoardRecord& board, const Arguments& arguments);

// Seconds since 1970 of local midnight at the start of the day.
std::time_t local_midnight(const Date& day);

// The day `days` days before the local day of `now`.
Date days_before(std::time_t now, int days);

// How many of the oldest records lie before `cut`, from the first on up to
// the first that does not (the header file read for reading only).
int count_older_than(const store::MessageBoardRecord& board, std::time_t cut);

}  // namespace maint::commands
