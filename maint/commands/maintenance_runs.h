// A prune or a compaction run from the command line: what the run did (or,
// for a dry run, would do) as the command reports it, in lines and in JSON.
// The work itself is the maintenance engine's, the same as the screens'.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "maint/commands/command_output.h"
#include "maint/engine/configuration.h"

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

// Compacts (dry run: reports) the file boards, in order; returns the exit code.
int compact_boards(MaintenanceRecords& records, const std::vector<int>& boards, bool dry_run,
                   CommandOutput& out);

}  // namespace maint::commands
