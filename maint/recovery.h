// What the maintenance program does with the journal of an earlier run: at
// start, an unfinished run is offered for putting back before the main menu;
// while it stands no run may start; "KZM undo" puts back the last run from the
// command line (maint/commands/undo_command.cpp prints it).
#pragma once

#include <string>
#include <vector>

#include "maint/maintenance_main.h"
#include "toolkit/toolkit.h"

namespace maint {

// Why no maintenance run may start now (an unfinished or unreadable journal),
// or empty. An unreadable journal is kept aside (KZM.BAD), unless the run
// only reads (a dry run).
std::string run_refusal(const std::string& home, bool reads_only = false);

// When the journal says a run did not finish: says so (board, operation,
// start) and asks whether to put every file back as it was before the run.
// Yes puts them back; no leaves files and journal as they are.
void offer_recovery(toolkit::Toolkit& toolkit, MaintenanceRecords& records,
                    const std::string& home);

// What "KZM undo" found and did.
struct UndoOutcome {
  enum class Result { done, nothing_to_undo, unreadable, changed, failed } result = Result::done;
  std::string run;                   // "メッセージボード 3 (NEWS) のメッセージ削除"
  std::string started;               // "96/07/15 21:05:09"
  bool finished_run = true;          // false: a run that was cut off
  std::vector<std::string> files;    // put back (or to be, with dry_run)
  std::vector<std::string> changed;  // changed since the run, for Result::changed
  std::string problem;               // the file that could not be put back
};

// Puts back every file of the last run when none has changed since it ended
// (a run that was cut off is put back as at start); with dry_run only says
// what it would do. `records` names the boards (may be unloaded: then only
// numbers).
UndoOutcome undo_last_run(const std::string& home, bool dry_run, MaintenanceRecords& records);

}  // namespace maint
