// What the maintenance program's screens do with the journal of an earlier
// run: at start, an unfinished run is offered for putting back before the
// main menu. The rest (whether a run may start, undo) is the engine's
// (maint/engine/journal_use.h).
#pragma once

#include <string>

#include "maint/engine/journal_use.h"
#include "maint/maintenance_main.h"
#include "toolkit/toolkit.h"

namespace maint {

// When the journal says a run did not finish: says so (board, operation,
// start) and asks whether to put every file back as it was before the run.
// Yes puts them back; no leaves files and journal as they are.
void offer_recovery(toolkit::Toolkit& toolkit, MaintenanceRecords& records,
                    const std::string& home);

}  // namespace maint
