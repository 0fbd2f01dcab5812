// The journal of a maintenance run, as the runs write it and as recovery and
// undo use it (the record and its reading are in store/maintenance_journal.h).
// No screen is drawn here: the callers show the problems.
//
//   maint::RunJournal journal(home);
//   journal.keep(text_path, maint::KeepAs::link);    // replaced, never written into
//   journal.keep(list_path, maint::KeepAs::copy);    // written in place
//   journal.absent(scratch_path);
//   journal.rename(from, to);
//   if (!journal.begin(kind, board, operation)) show(journal.problem());
//   ... the run ...
//   journal.finish();
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/directory_hold.h"
#include "platform/open_files.h"
#include "platform/open_watch.h"
#include "platform/transaction.h"
#include "store/board_file.h"
#include "store/board_message.h"
#include "store/maintenance_journal.h"

namespace maint {

// How a file's bytes before the run are kept: a second name for the file when
// the run only replaces or removes it (a hard link, a copy when the file system
// has none), a copy when the run writes into it.
enum class KeepAs { link, copy };

class RunJournal {
 public:
  explicit RunJournal(std::string home);

  // The plan, in the order of the run.
  void keep(const std::string& path, KeepAs how);  // a missing file is planned as absent
  void absent(const std::string& path);
  // Where a rename of the run ends, and nothing else of the run writes:
  // kept as a second name (or planned absent), and afterwards told apart, as
  // the renamed file is, by its size and time.
  void keep_rename_target(const std::string& path);
  // A file that no step of the command renames: kept (`how`) when the
  // command plans it first. A later board of the command that changes it
  // again (in place, or replaced) needs nothing kept of its own, since
  // undoing the command ends with the first.
  void keep_once(const std::string& path, KeepAs how);
  void rename(const std::string& from, const std::string& to);
  // Whether a path is already planned (its first planning counts).
  bool planned(const std::string& path) const;

  // Refuses while the home's journal is unfinished or unreadable; otherwise
  // discards the last finished journal, keeps the files and commits the new
  // journal. Nothing of the run's files has changed when it returns.
  // A command over several boards keeps one journal: begun again for each
  // later board (with its plan added), it keeps that board's files and adds
  // their steps to the journal, still unfinished; refused, the board's plan
  // goes and the journal is as it was. finish() after the last board.
  bool begin(store::JournalBoardKind kind, int board_number, store::JournalOperation operation);
  bool begun() const { return run_ != nullptr; }
  // Refused, with nothing made durable, when another process opened one of
  // the run's files while it ran (the caller then takes the run back).
  // Makes every file the run changed durable (exactly those files and their
  // directories), records what the run left of each and marks the journal
  // finished.
  bool finish();
  // After a run that failed part-way: every file put back as before the run
  // through the journal, which then goes. False, with the file in problem(),
  // when one could not be: the journal then stands for the recovery at the
  // next start.
  bool take_back();
  // "メッセージボード 3 のメッセージ削除": the run, for the messages.
  std::string description() const;
  const std::string& problem() const { return problem_; }
  // From a begin that succeeded to finish: the run's transaction, which
  // every save of the run is a part of (platform/transaction.h).
  platform::Transaction& transaction() { return *run_; }

 private:
  struct Planned {
    store::StepAction action;
    std::string path, other;
    KeepAs how;
    bool written_in_place = false;  // a later board of the command writes into it
    bool rename_target = false;
  };
  std::string home_;
  bool check_files(std::size_t from);
  // A later board of the command: the journal's head says so (several
  // boards; both kinds or both operations when they differ).
  void join_run_head(store::JournalBoardKind kind, int board_number,
                     store::JournalOperation operation);
  bool keep_and_save(std::size_t from);
  // Holds on the directories of the files and kept copies the steps name.
  std::vector<std::unique_ptr<platform::DirectoryHold>> hold_directories_of_steps() const;
  void forget_plan_from(std::size_t from);

  std::vector<Planned> planned_;
  int kept_count_ = 0;
  std::unordered_set<std::string> planned_paths_;
  std::unordered_map<std::string, std::size_t> kept_once_;  // path -> its step in planned_
  store::Journal journal_;
  std::string problem_;
  // From begin: the one look for other holders of the files, and the run's
  // transaction.
  std::unique_ptr<platform::OpenFilesSnapshot> holders_;
  // From the first begin to the end of the run: opens of its files by
  // other processes after that look.
  std::unique_ptr<platform::OpenWatch> openers_;
  std::unique_ptr<platform::Transaction> run_;
};

// Why KZM.JNL or KZMKEEP cannot be the run's (a link, which is never
// followed, or another kind of file), or nothing when each is missing or of
// its kind.
std::optional<std::string> journal_names_problem(const std::string& home);

// Whether every directory that the journal names is one of its run's: the
// home, and the directory of the journal's board (a prune) or of a board in
// use of the file board tree (a compaction), as the records loaded say.
// Nothing when so, else the first path that is not.
std::optional<std::string> board_directory_problem(const std::string& home,
                                                   const store::Journal& journal,
                                                   const store::MessageBoardTree& messages,
                                                   const store::FileBoardTree& files);

// A journal that cannot be trusted (not whole, its checksum or one of its
// paths failing) is never acted on: it is kept aside as KZM.BAD, with its
// kept copies as KZMKEEP.BAD, so that the next run may begin. The message
// that says so (or why it could not be done).
std::string set_aside_damaged_journal(const std::string& home);

// After a run that failed part-way: takes it back (RunJournal::take_back)
// and says so, or says which file could not be put back. True when taken
// back.
namespace engine {
class Reporter;
}
bool take_back_failed_run(RunJournal& journal, engine::Reporter& report);

// Saves a journal as the home's KZM.JNL (owner only), committed.
bool save_journal(const std::string& home, const store::Journal& journal);

// Puts back every file that the journal names as it was before the run, then
// removes the journal and its kept copies. False, with the file that could
// not be put back in `problem`, when one failed; the journal then stays.
bool roll_back(const std::string& home, const store::Journal& journal, std::string& problem);

// Removes what cut-off saves and runs left in the home: the save service's
// scratch files, and, when there is no journal, kept copies made before a
// journal was committed.
void remove_leftovers(const std::string& home);

// The files that changed since the finished run left them.
std::vector<std::string> changed_since_run(const store::Journal& journal);

// "メッセージボード 3 (NEWS) のメッセージ削除" ("… 3 (NEWS) ほか の…" for a
// command over several boards, "メッセージボードとファイルボードのメンテナンス"
// for one over both kinds) and "96/07/15 21:05:09": description parts.
std::string describe_operation(const store::Journal& journal, const std::string& label = "");
std::string describe_time(std::int64_t seconds);

}  // namespace maint
