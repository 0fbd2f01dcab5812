// A prune or a compaction run from the command line: the run (or, for a dry
// run, what it would do) and its report, one line and one JSON object per
// board (board_report.h). The work itself is the maintenance engine's, the
// same as the screens'.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "maint/commands/board_report.h"
#include "maint/commands/command_line.h"
#include "maint/commands/command_output.h"
#include "maint/commands/json.h"
#include "maint/commands/prune_count.h"
#include "maint/engine/board_list_model.h"
#include "maint/engine/configuration.h"
#include "maint/engine/maintenance_journal.h"

namespace maint::commands {

// Removes (dry run: reports) the n oldest messages of the board, 1 <= n <=
// its count; returns the exit code.
int prune_board(MaintenanceRecords& records, int board, int n, bool dry_run, CommandOutput& out);

// One board of a command: its exit code and the line that said what was
// done (empty when nothing was); its JSON object is the output's.
struct BoardRun {
  int code = kDone;
  std::string summary;
};

// A command over several boards: one journal for all of them (one undo
// gives back the whole command), one JSON object per board (the output's
// "boards"), the worst exit code of its boards. A board that is refused changes nothing and the
// others go on; one that fails part-way takes back the whole command, and the rest are not begun.
struct BatchRun {
  explicit BatchRun(const std::string& home) : journal(home) {}
  RunJournal journal;
  int code = kDone;
  int pruned = 0, removed = 0, compacted = 0;
  std::string last_summary;  // the last board's line
  bool stopped() const { return code == kFailedPartWay || code == kNotTakenBack; }
};

// The prune of one board of a command over several: its changes join
// `batch` (the command finishes it with finish_batch); nullptr for a board
// on its own. A dry run reports only.
BoardRun prune_one_board(MaintenanceRecords& records, int board, int n, bool dry_run,
                         CommandOutput& out, RunJournal* batch);

// Why a run cannot trust a message board's header file (it is there and
// cannot be read), as a line; nothing when it can. A missing one is a board
// without messages.
std::optional<std::string> unreadable_message_headers(const store::MessageBoardRecord& board);

// The prune (dry run: the forecast) of every message board of the tree, in
// the lists' order, as one batch: `count` says how many messages each loses.
void prune_into(MaintenanceRecords& records,
                const std::function<RemovalCount(const store::MessageBoardRecord&)>& count,
                bool dry_run, CommandOutput& out, BatchRun& batch);

// The compaction (dry run: the forecast) of each of the file boards, in
// order, as one batch; with `leftovers` each also loses the numbered files
// that no entry names.
void compact_into(MaintenanceRecords& records, const std::vector<int>& boards, bool dry_run,
                  CommandOutput& out, BatchRun& batch, bool leftovers = false);

// "all":true, "boards_pruned", "removed" and "boards_compacted" of a batch,
// as members of the command's object.
void add_batch_members(const BatchRun& batch, CommandOutput& out);

// Compacts (dry run: reports) the file boards, in order, as one command;
// returns the exit code.
int compact_boards(MaintenanceRecords& records, const std::vector<int>& boards, bool dry_run,
                   CommandOutput& out, bool leftovers = false);

// An unfinished or unreadable journal of an earlier run: its line, and
// kRefused; 0 when a run may start.
int refuse_while_journal_stands(const std::string& home, bool dry_run, CommandOutput& out);

// The journal of a batch, once its last board is done: finished, or, when
// that fails, the whole command taken back (the batch's code then says so).
// True when finished or never begun.
bool finish_batch(BatchRun& batch, CommandOutput& out);

}  // namespace maint::commands
