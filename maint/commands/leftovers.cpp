#include "maint/commands/leftovers.h"

#include "maint/engine/check.h"
#include "platform/file.h"
#include "store/board_directory.h"
#include "store/board_file.h"

namespace maint::commands {

std::vector<std::string> leftover_files(const std::string& home,
                                        const store::FileBoardRecord& board_record,
                                        int board_number) {
  const engine::BoardRef board{store::BoardKind::file, board_number};
  const engine::CheckResult result = engine::check_home(home, {&board, 1});
  std::vector<std::string> paths;
  for (const engine::Finding& finding : result.findings)
    if (finding.kind == engine::FindingKind::leftover_file && finding.board == board_number)
      paths.push_back(store::file_board_path(board_record, finding.file));
  return paths;
}

bool remove_leftover_files(RunJournal& journal, int board_number,
                           const std::vector<std::string>& paths, engine::Reporter& report) {
  if (paths.empty()) return true;
  // A second name for each keeps its bytes for undo; then the name goes.
  for (const std::string& path : paths) journal.keep(path, KeepAs::link);
  if (!journal.begin(store::JournalBoardKind::file, board_number,
                     store::JournalOperation::compaction)) {
    report.error({engine::Code::journal, {journal.problem()}});
    return false;
  }
  for (const std::string& path : paths)
    if (!platform::remove_file(path)) {
      report.error({engine::Code::cannot_remove, {path}});
      return false;
    }
  return true;
}

}  // namespace maint::commands
