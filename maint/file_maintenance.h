// The maintenance of one file board, run from the board list: FHEADER.DAT is
// moved to FHEADER.BAK and written anew without erased entries and entries
// whose body has gone; the rest are numbered 1, 2, 3 ... in their old order,
// with their bodies, comment texts and alias lists renamed to the new numbers
// and the alias links in both directions following them. The host's index
// files, which hold the old numbering, are deleted.
//
// Aliases between entries of the board itself are settled once every entry
// has been written, through the run's old-to-new numbering: while the run goes
// on, the new FHEADER.DAT holds only the entries written so far.
#pragma once

#include "maint/maintenance_context.h"

namespace maint {

void maintain_file_board(MaintenanceContext& context, int board_number);

}  // namespace maint
