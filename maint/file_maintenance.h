// The maintenance of one file board, run from the board list: a tree has
// nothing to compact, an unfinished run blocks it, and otherwise the board is
// compacted (maint/engine/compaction.h) with its progress and boxes on the
// screen.
#pragma once

#include "maint/maintenance_context.h"

namespace maint {

void maintain_file_board(MaintenanceContext& context, int board_number);

}  // namespace maint
