// A prune or a compaction run from the command line: what the run did (or,
// for a dry run, would do) as the command reports it, in lines and in JSON.
// The work itself is the maintenance engine's, the same as the screens'.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "maint/commands/command_line.h"
#include "maint/commands/command_output.h"
#include "maint/engine/configuration.h"
#include "maint/engine/maintenance_journal.h"

namespace maint::commands {

// A message board before the run.
struct PruneSummary {
  int board = 0;
  std::string label;
  int first_number = 0, last_number = 0;  // 0: no messages
  int count = 0;
};

// {"command":"prune","dry_run":false,"result":"nothing","exit_code":0,
//  "board":3,"label":"MESS003","count":40,"removed":0}
std::string nothing_to_prune_json(const PruneSummary& board, bool dry_run);

// Removes (dry run: reports) the n oldest messages of the board, 1 <= n <=
// its count; returns the exit code.
int prune_board(MaintenanceRecords& records, int board, int n, bool dry_run, CommandOutput& out);

// One board of a command: its exit code, its JSON object and the line that
// said what was done (empty when nothing was).
struct BoardRun {
  int code = kDone;
  std::string json;
  std::string summary;
};

// The prune of one board of a command over several: its changes join
// `batch` (the command finishes it with finish_batch); nullptr for a board
// on its own. A dry run reports only.
BoardRun prune_one_board(MaintenanceRecords& records, int board, int n, bool dry_run,
                         CommandOutput& out, RunJournal* batch);

// An unfinished or unreadable journal of an earlier run: its line, and
// kRefused; 0 when a run may start.
int refuse_while_journal_stands(const std::string& home, bool dry_run, CommandOutput& out);

// The journal of a command over several boards, once its last board is done:
// finished, or, when that fails, the whole command taken back (code set to
// kFailedPartWay or kNotTakenBack). True when finished or never begun.
bool finish_batch(RunJournal& batch, CommandOutput& out, int& code);

// Compacts (dry run: reports) the file boards, in order; returns the exit code.
int compact_boards(MaintenanceRecords& records, const std::vector<int>& boards, bool dry_run,
                   CommandOutput& out);

}  // namespace maint::commands
