// compact --leftovers: the numbered files of a file board that no entry
// names (the bodies, comments and alias lists of entries that a compaction
// dropped, scratch copies of cut-off saves), removed inside the command's
// journal so that undo gives them back.
#pragma once

#include <string>
#include <vector>

#include "maint/engine/maintenance_journal.h"
#include "maint/engine/maintenance_report.h"
#include "store/board_file.h"

namespace maint::commands {

// Their DOS paths, found by reading only (as check finds them).
std::vector<std::string> leftover_files(const std::string& home,
                                        const store::FileBoardRecord& board, int board_number);

// Removes them as one more part of the journal's run; false after the error
// is reported (the caller takes the run back).
bool remove_leftover_files(RunJournal& journal, int board_number,
                           const std::vector<std::string>& paths, engine::Reporter& report);

}  // namespace maint::commands
