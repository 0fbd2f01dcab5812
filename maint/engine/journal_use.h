// What the maintenance program does with the journal of an earlier run,
// without a screen: whether a run may start, whether the journal may be acted
// on, and "KZM undo" (maint/commands/undo_command.cpp prints it; the screens'
// recovery at start is maint/recovery.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "maint/engine/configuration.h"
#include "store/maintenance_journal.h"

namespace maint {

// Why no maintenance run may start now (an unfinished or unreadable journal),
// or empty. An unreadable journal is kept aside (KZM.BAD), unless the run
// only reads (a dry run).
std::string run_refusal(const std::string& home, bool reads_only = false);

// Why the journal is not to be acted on, beyond what reading it checks: a
// link or another kind of file at its names, or a directory that is none of
// its run's as the board record files say (read here, read only). A journal
// that cannot be trusted is kept aside unless the caller only reads.
// Nothing when it may be acted on.
std::optional<std::string> journal_refusal(const std::string& home, const store::Journal& journal,
                                           const MaintenanceRecords& records, bool reads_only);

// "メッセージボード 3 (NEWS) のメッセージ削除", with the label when the board
// record can be read.
std::string describe_board(MaintenanceRecords& records, const store::Journal& journal);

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
