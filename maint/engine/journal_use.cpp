#include "maint/engine/journal_use.h"

#include "maint/engine/maintenance_journal.h"
#include "maint/engine/undo_history.h"
#include "store/format.h"

namespace maint {

namespace {

constexpr const char* kRefused = "前回のメンテナンスが終了していないので実行できません";
constexpr const char* kUnreadable = "%s が読めないので実行できません";

// A journal that cannot be trusted: kept aside, unless the caller only reads.
std::string untrusted(const std::string& home, bool reads_only) {
  return reads_only ? store::format(kUnreadable, store::kJournalFile)
                    : set_aside_damaged_journal(home);
}

}  // namespace

std::string describe_board(MaintenanceRecords& records, const store::Journal& journal) {
  std::string label;
  if (journal.board_kind == store::JournalBoardKind::both) return describe_operation(journal);
  store::BoardTree& tree = journal.board_kind == store::JournalBoardKind::message
                               ? static_cast<store::BoardTree&>(records.message_boards)
                               : records.file_boards;
  if (tree.read_record(journal.board_number) == 0)
    label = tree.record(journal.board_number).label.view();
  tree.close_record_file();
  return describe_operation(journal, label);
}

std::optional<std::string> journal_refusal(const std::string& home, const store::Journal& journal,
                                           const MaintenanceRecords& records, bool reads_only) {
  if (std::optional<std::string> names = journal_names_problem(home)) return names;
  store::MessageBoardTree messages;
  store::FileBoardTree files;
  messages.set_file_names(records.message_boards.record_file_name(),
                          records.message_boards.chain_file_name(), /*no_scan=*/true);
  files.set_file_names(records.file_boards.record_file_name(),
                       records.file_boards.chain_file_name(), /*no_scan=*/true);
  for (store::BoardTree* tree :
       {static_cast<store::BoardTree*>(&messages), static_cast<store::BoardTree*>(&files)}) {
    tree->set_read_only(true);
    tree->read_all_records();
  }
  if (board_directory_problem(home, journal, messages, files)) return untrusted(home, reads_only);
  return std::nullopt;
}

std::string run_refusal(const std::string& home, bool reads_only) {
  store::Journal journal;
  switch (store::read_journal(home, journal)) {
    case store::JournalRead::none:
      return {};
    case store::JournalRead::damaged:
      // Never acted on: kept aside, so that the next run may begin.
      return untrusted(home, reads_only);
    case store::JournalRead::ok:
      break;
  }
  return journal.finished ? std::string() : kRefused;
}

UndoOutcome undo_last_run(const std::string& home, bool dry_run, MaintenanceRecords& records) {
  using Result = UndoOutcome::Result;
  UndoOutcome outcome;
  if (!dry_run) settle_history(home);
  store::Journal journal;
  switch (store::read_journal(home, journal)) {
    case store::JournalRead::none:
      outcome.result = Result::nothing_to_undo;
      return outcome;
    case store::JournalRead::damaged:
      outcome.result = Result::unreadable;
      outcome.problem = untrusted(home, dry_run);
      return outcome;
    case store::JournalRead::ok:
      break;
  }
  if (const std::optional<std::string> refused = journal_refusal(home, journal, records, dry_run)) {
    outcome.result = Result::unreadable;
    outcome.problem = *refused;
    return outcome;
  }
  outcome.run = describe_board(records, journal);
  outcome.started = describe_time(journal.started);
  // An undo that was cut off is finished without asking again: the files it
  // put back are no longer as the run left them.
  outcome.finished_run = journal.finished || journal.undoing;
  if (journal.finished) {
    outcome.changed = changed_since_run(journal);
    if (!outcome.changed.empty()) {
      outcome.result = Result::changed;
      return outcome;
    }
  }
  for (const store::JournalStep& step : journal.steps)
    if (step.action != store::StepAction::absent || step.end.present)
      outcome.files.push_back(step.path);
  if (dry_run) return outcome;
  // The undo is itself a run of the journal: marked so before its first
  // change, so that one cut off is finished at the next start.
  if (journal.finished) {
    journal.finished = false;
    journal.undoing = true;
    if (!save_journal(home, journal)) {
      outcome.result = Result::failed;
      outcome.problem = store::journal_path(home);
      return outcome;
    }
  }
  if (!roll_back(home, journal, outcome.problem)) outcome.result = Result::failed;
  return outcome;
}

}  // namespace maint
