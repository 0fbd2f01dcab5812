// What the command line says of one board of a run: one line by default,
// the details with --verbose, and one object of the JSON "boards" with
// everything. A command over several boards calls these once per board.
//
//   report_pruned_board({summary, removed, plan, forecast}, "done", first_message, out);
//   // NEWS: 1200 個を削除、残り 1201番～2200番の 1000 個、既読ポインタ 812 人、331,776 バイト
#pragma once

#include <string>
#include <string_view>

#include "maint/commands/command_output.h"
#include "maint/engine/compaction.h"
#include "maint/engine/message_prune.h"

namespace maint::commands {

// A message board before the run.
struct PruneSummary {
  int board = 0;
  std::string label;
  int first_number = 0, last_number = 0;  // 0: no messages
  int count = 0;
};

struct PrunedBoard {
  const PruneSummary& board;
  int removed = 0;  // 0: nothing to remove (plan and forecast unused)
  const PrunePlan* plan = nullptr;
  const PruneForecast* forecast = nullptr;
  const store::UserRecordStore* users = nullptr;  // the ids of the users whose pointers move
};

// `result`: "done", "would_remove", "nothing", "refused", "failed" or
// "not_taken_back"; the board's messages are those from `first_message` on.
// The line is printed for "done", "would_remove" and "nothing", and returned
// (empty for the others).
std::string report_pruned_board(const PrunedBoard& pruned, std::string_view result,
                                std::size_t first_message, CommandOutput& out);

struct CompactedBoard {
  int board = 0;
  std::string label;
  int entries_before = 0;
  const CompactionForecast* forecast = nullptr;  // nothing: only the counts are told
  int entries_after = -1;                        // after a run, without a forecast
  std::int64_t bytes_freed = 0;
  std::vector<std::string> leftovers{};  // compact --leftovers: files no entry names
  std::int64_t leftover_bytes = 0;       // theirs, measured before they go
};

// `result`: "done", "would_compact", "nothing", "refused", "failed" or
// "not_taken_back". Returns the line printed, as report_pruned_board.
std::string report_compacted_board(const store::FileBoardTree& boards,
                                   const CompactedBoard& compacted, std::string_view result,
                                   std::size_t first_message, CommandOutput& out);

// The bytes of the files that a compaction removes (read before the run).
std::int64_t bytes_of(const std::vector<std::string>& dos_paths);

}  // namespace maint::commands
