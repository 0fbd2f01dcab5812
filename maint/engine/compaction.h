// The compaction of one file board: FHEADER.DAT is moved to FHEADER.BAK and
// written anew without erased entries and entries whose body has gone; the
// rest are numbered 1, 2, 3 ... in their old order, with their bodies,
// comment texts and alias lists renamed to the new numbers and the alias
// links in both directions following them. The host's index files, which
// hold the old numbering, are deleted.
//
// Aliases between entries of the board itself are settled once every entry
// has been written, through the run's old-to-new numbering: while the run goes
// on, the new FHEADER.DAT holds only the entries written so far.
//
// The run is planned and written to the maintenance journal before the first
// change and marked finished after the last; its progress, notices and errors
// go to the reporter.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "maint/engine/maintenance_report.h"
#include "store/board_file.h"
#include "store/file_entry.h"

namespace maint {

enum class CompactionResult {
  done,         // compacted
  nothing,      // the board has no entries (its notice has been given)
  refused,      // nothing changed: the header file unreadable, or the journal refused
  failed,       // stopped part-way: every file was put back through the journal
  failed_kept,  // stopped part-way, and a file could not be put back: the journal stands
};

// The entries of file boards' header files as the runs of a command have
// left them so far: a command over several boards reads each board's file
// once for all its boards' plans, instead of once for every board whose
// aliases reach it. The runs keep it up to date with what they change.
class KnownEntries {
 public:
  // The entries of the board's header file (none when it cannot be read).
  const std::vector<store::FileEntry>& of(const store::FileBoardTree& boards, int board);
  void forget(int board) { boards_.erase(board); }
  // The alias entry (board, number) of a known board now stands for `to`.
  void repoint(int board, int number, int to);

 private:
  std::map<int, std::vector<store::FileEntry>> boards_;
};

// For a board that is no tree; the caller has made sure that no unfinished
// run stands.
// With `batch`, the board is one of a command's: its changes join that
// journal, which the command finishes after its last board (a failure takes
// back every board of it).
class RunJournal;
// `known`: the command's entries of the boards, which the run uses and
// keeps up to date.
CompactionResult compact_file_board(store::FileBoardTree& boards, int board_number,
                                    engine::Reporter& report, RunJournal* batch = nullptr,
                                    KnownEntries* known = nullptr);

// What a compaction of the board does, as lines of a report: derived from
// its plan.
struct CompactionForecast {
  struct Entry {
    int old_number = 0;
    int new_number = 0;  // 0: dropped
    std::string file_name;
    const char* dropped = "";      // "erased", "body_missing" or ""
    bool comment_cleared = false;  // its comment file has gone: the flag is cleared
  };
  struct AliasLine {
    std::string list;      // the alias list whose line moves
    int from = 0, to = 0;  // the number the line names for this board, before and after
  };
  struct Repointed {
    int board = 0, number = 0;  // the alias entry
    int from = 0, to = 0;       // the number of this board's entry it stands for
  };
  std::vector<Entry> entries;                                // every entry, in order
  std::vector<std::pair<std::string, std::string>> renamed;  // in the order of the run
  std::vector<std::string> deleted;  // files left at a new number, and the index files
  std::vector<AliasLine> alias_lines;
  std::vector<Repointed> repointed;
};

// One step of a compaction, in the order of the run.
struct CompactionStep {
  enum class Kind {
    entry,            // the entry `from` begins (the progress window's step)
    body_missing,     // its body has gone: dropped, with an error (`path`: its file name)
    comment_missing,  // its comment text has gone: the flag is cleared, with a notice
    rename,           // `path` to `other`; a file left at `other` is removed first
    alias_line,       // in the alias list `path` of entry (board, number), the line of
                      // (this board, from) becomes (this board, to)
    repoint,          // the alias entry (board, number) of another board: from -> to
    write_entry,      // `record` at number `to` of the new header file
    settle,           // the new header's alias entry `number` stands for `to` (was `from`)
    stop,             // the run stops here with `problem`
  };
  Kind kind = Kind::entry;
  int board = 0, number = 0, from = 0, to = 0;
  std::string path, other;
  bool removes_target = false;  // rename: a file stands at `other`
  const char* extension = "";   // rename: "BIN", "TXT" or "ALS"
  store::FileEntry record;
  engine::Message problem;
};

// Everything a compaction of one board does, found by reading only: the run
// applies exactly these steps, the journal keeps exactly the files they
// change, and a dry run reports them.
struct CompactionPlan {
  int board = 0;
  std::vector<CompactionForecast::Entry> entries;
  std::vector<CompactionStep> steps;
  std::vector<std::string> index_files;    // there now: deleted at the end
  std::optional<engine::Message> problem;  // the run stops at it (the last step)
  bool no_entries = false;                 // nothing to compact: its notice
};

// The plan of the board's compaction, or the problem that keeps it from
// being made (the header file cannot be read).
std::optional<engine::Message> plan_compaction(const store::FileBoardTree& boards, int board_number,
                                               CompactionPlan& plan, KnownEntries* known = nullptr);

// The plan as lines of a report.
CompactionForecast forecast_of(const CompactionPlan& plan);

// The problem the run would stop at (its error), or nothing and the forecast.
std::optional<engine::Message> forecast_compaction(const store::FileBoardTree& boards,
                                                   int board_number, CompactionForecast& forecast,
                                                   KnownEntries* known = nullptr);

}  // namespace maint
