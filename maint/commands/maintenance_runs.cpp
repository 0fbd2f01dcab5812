// Prunes and compactions of the command line: the maintenance engine's runs,
// the same as the screens', so that a run here leaves exactly the files that
// the same run through the screens leaves. What the screens show in boxes
// are lines on standard error here (CommandReport); a dry run reports the
// engine's forecast, found by reading only.
#include "maint/commands/maintenance_runs.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "maint/commands/command_line.h"
#include "maint/commands/command_report.h"
#include "maint/commands/json.h"
#include "maint/commands/leftovers.h"
#include "maint/engine/compaction.h"
#include "maint/engine/journal_use.h"
#include "maint/engine/maintenance_journal.h"
#include "maint/engine/maintenance_texts.h"
#include "maint/engine/message_prune.h"
#include "platform/directory_hold.h"
#include "platform/file.h"
#include "platform/home.h"
#include "store/board_directory.h"
#include "store/file_board_store.h"
#include "store/format.h"
#include "store/message_board_store.h"
#include "store/message_header.h"

namespace maint::commands {

namespace {

constexpr const char* kCompactedAll = "%d 個のファイルボードを詰めました";
constexpr const char* kWouldCompactAll = "%d 個のファイルボードを詰めます";

int code_of(PruneResult result) {
  return result == PruneResult::done      ? kDone
         : result == PruneResult::refused ? kRefused
         : result == PruneResult::failed  ? kFailedPartWay
                                          : kNotTakenBack;
}

const char* result_of(int code) {
  return code == kDone            ? "done"
         : code == kRefused       ? "refused"
         : code == kFailedPartWay ? "failed"
                                  : "not_taken_back";
}

PruneSummary summary_of(int number, const store::MessageBoardRecord& board) {
  return {number, board.label.str(), board.first_number, board.last_number, board.message_count()};
}

}  // namespace

// No run starts, and nothing is changed, as the screens refuse.
int refuse_while_journal_stands(const std::string& home, bool dry_run, CommandOutput& out) {
  const std::string refusal = run_refusal(home, dry_run);
  if (refusal.empty()) return 0;
  out.message("journal", {refusal}, refusal);
  return kRefused;
}

BoardRun prune_one_board(MaintenanceRecords& records, int number, int n, bool dry_run,
                         CommandOutput& out, RunJournal* batch) {
  store::MessageBoardRecord& board = records.message_boards[number];
  const PruneSummary summary = summary_of(number, board);
  PrunePlan plan;
  if (auto headers =
          platform::File::open(store::message_header_path(board), platform::Intent::read))
    plan = plan_removal(*headers, board, n);
  const std::size_t first_message = out.message_count();
  CommandReport report(out);
  PruneForecast forecast;
  // A problem here is the run's own refusal: a dry run says it, a run meets it.
  // A run tells the pointers it moved itself.
  const auto problem = forecast_prune(records.users, board, plan, forecast, dry_run);
  const PrunedBoard pruned{summary, n, &plan, &forecast, &records.users};
  auto ended = [&](int code) {
    report_pruned_board({summary, n}, result_of(code), first_message, out);
    return BoardRun{code, {}};
  };
  if (dry_run) {
    if (problem) {
      report.error(*problem);
      return ended(kRefused);
    }
    return BoardRun{kDone, report_pruned_board(pruned, "would_remove", first_message, out)};
  }
  const int code =
      code_of(run_prune_phases({records.users, report, &forecast.pointers}, board, plan, batch));
  if (code != kDone) return ended(code);
  return BoardRun{kDone, report_pruned_board(pruned, "done", first_message, out)};
}

int prune_board(MaintenanceRecords& records, int number, int n, bool dry_run, CommandOutput& out) {
  const std::string home = platform::home_dos_directory();
  if (int refused = refuse_while_journal_stands(home, dry_run, out)) {
    report_pruned_board({summary_of(number, records.message_boards[number]), n}, result_of(refused),
                        0, out);
    return refused;
  }
  BoardRun run = prune_one_board(records, number, n, dry_run, out, nullptr);
  if (!run.summary.empty()) out.set_summary(run.summary);
  return run.code;
}

bool finish_batch(BatchRun& batch, CommandOutput& out) {
  if (!batch.journal.begun()) return true;
  CommandReport report(out);
  if (batch.journal.finish()) return true;
  report.error({engine::Code::journal, {batch.journal.problem()}});
  batch.code = take_back_failed_run(batch.journal, report) ? kFailedPartWay : kNotTakenBack;
  return false;
}
// A header file missing in the board's directory is a board without
// messages, as on the screens (whose scan creates it empty; the command line
// creates nothing). A board without its directory, or a header file that is
// there and cannot be read, is no board a run can trust.
std::optional<std::string> unreadable_message_headers(const store::MessageBoardRecord& board) {
  const std::string header_path = store::message_header_path(board);
  if (!platform::File::open(header_path, platform::Intent::read) &&
      (platform::modification_time(header_path) || !store::board_directory_exists(board, true))) {
    const std::string shown = store::message_board_path_shown(board, store::kMessageHeaderFile);
    return store::format(texts::kHeaderUnopenable, shown.c_str());
  }
  return std::nullopt;
}

void prune_into(MaintenanceRecords& records,
                const std::function<RemovalCount(const store::MessageBoardRecord&)>& count,
                bool dry_run, CommandOutput& out, BatchRun& batch) {
  for (const BoardListLine& line : message_board_list(records.message_boards)) {
    if (batch.stopped()) return;
    if (line.is_tree) continue;
    store::MessageBoardRecord& board = records.message_boards[line.number];
    const std::string label = board.label.str();
    const std::size_t first_message = out.message_count();
    const PruneSummary summary = summary_of(line.number, board);
    auto said = [&](const char* result, int code) {
      report_pruned_board({summary}, result, first_message, out);
      batch.code = std::max(batch.code, code);
    };
    if (const std::optional<std::string> problem = unreadable_message_headers(board)) {
      out.message("cannot_open", {store::message_header_path(board)}, *problem);
      said("refused", kRefused);
      continue;
    }
    if (board.first_number == 0) {
      said("nothing", kDone);
      continue;
    }
    const RemovalCount n = count(board);
    if (n.n == 0) {
      said("nothing", kDone);
      continue;
    }
    BoardRun run = prune_one_board(records, line.number, n.n, dry_run, out,
                                   dry_run ? nullptr : &batch.journal);
    if (!run.summary.empty()) batch.last_summary = run.summary;
    batch.code = std::max(batch.code, run.code);
    if (run.code == kDone) {
      ++batch.pruned;
      batch.removed += n.n;
    }
  }
}

void add_batch_members(const BatchRun& batch, CommandOutput& out) {
  out.add_member("all", "true");
  out.add_member("boards_pruned", std::to_string(batch.stopped() ? 0 : batch.pruned));
  out.add_member("removed", std::to_string(batch.stopped() ? 0 : batch.removed));
  out.add_member("boards_compacted", std::to_string(batch.stopped() ? 0 : batch.compacted));
}

void compact_into(MaintenanceRecords& records, const std::vector<int>& boards, bool dry_run,
                  CommandOutput& out, BatchRun& batch, bool leftovers) {
  const std::string home = platform::home_dos_directory();
  // The boards of a command over several are its own until it ends: each
  // directory is read once for the command, not again for every board whose
  // aliases reach into it. A dry run, which changes nothing, looks at every
  // file of its boards from one listing each.
  std::vector<std::unique_ptr<platform::DirectoryHold>> holds;
  // And each header file is read once for all their plans.
  KnownEntries known;
  if (dry_run || boards.size() > 1)
    for (int number : boards)
      holds.push_back(std::make_unique<platform::DirectoryHold>(
          store::file_board_path(records.file_boards[number], "")));
  for (int number : boards) {
    if (batch.stopped()) return;
    store::FileBoardRecord& board = records.file_boards[number];
    CompactedBoard compacted{number, board.label.str(), board.file_count};
    const std::size_t first_message = out.message_count();
    CommandReport report(out);
    auto ended = [&](int code, const char* result) {
      batch.code = std::max(batch.code, code);
      const std::string said =
          report_compacted_board(records.file_boards, compacted, result, first_message, out);
      if (!said.empty()) batch.last_summary = said;
    };
    // What the run does, found by reading only: a dry run's whole report, a
    // run's details (with --verbose or --json only, the run plans for itself).
    CompactionForecast forecast;
    std::optional<engine::Message> problem;
    if (dry_run || out.verbose() || out.json()) {
      problem = forecast_compaction(records.file_boards, number, forecast, &known);
      if (!problem) {
        compacted.forecast = &forecast;
        compacted.bytes_freed = bytes_of(forecast.deleted);
      }
    }
    if (dry_run) {
      if (problem && problem->code != engine::Code::no_files) {
        report.error(*problem);
        ended(kRefused, "refused");
        continue;
      }
      if (problem) report.notice(*problem);
      if (leftovers) {
        compacted.leftovers = leftover_files(home, board, number);
        compacted.leftover_bytes = bytes_of(compacted.leftovers);
      }
      if (!problem) ++batch.compacted;
      ended(kDone, problem ? "nothing" : "would_compact");
      continue;
    }
    const CompactionResult result =
        compact_file_board(records.file_boards, number, report, &batch.journal, &known);
    if (result != CompactionResult::done && result != CompactionResult::nothing) {
      // A refused board changed nothing, and the others go on; one that
      // failed part-way has taken back the whole command.
      const int code = result == CompactionResult::refused  ? kRefused
                       : result == CompactionResult::failed ? kFailedPartWay
                                                            : kNotTakenBack;
      ended(code, result_of(code));
      continue;
    }
    store::scan_file_entries_read_only(board);
    compacted.entries_after = board.file_count;
    if (leftovers) {
      compacted.leftovers = leftover_files(home, board, number);
      compacted.leftover_bytes = bytes_of(compacted.leftovers);
      if (!remove_leftover_files(batch.journal, number, compacted.leftovers, report)) {
        const int code =
            take_back_failed_run(batch.journal, report) ? kFailedPartWay : kNotTakenBack;
        ended(code, result_of(code));
        continue;
      }
    }
    if (result == CompactionResult::done) ++batch.compacted;
    ended(kDone, result == CompactionResult::nothing ? "nothing" : "done");
  }
}

int compact_boards(MaintenanceRecords& records, const std::vector<int>& boards, bool dry_run,
                   CommandOutput& out, bool leftovers) {
  const std::string home = platform::home_dos_directory();
  if (int refused = refuse_while_journal_stands(home, dry_run, out)) return refused;
  // One journal for the whole command: one undo gives back every board.
  BatchRun batch(home);
  compact_into(records, boards, dry_run, out, batch, leftovers);
  // The boards that were compacted (one that was refused changed none) are
  // one run: its journal is finished now, or the whole is taken back.
  finish_batch(batch, out);
  const int code = batch.code;
  std::string summary = batch.last_summary;
  if (boards.size() > 1 && code == kDone)
    summary =
        store::format(dry_run ? kWouldCompactAll : kCompactedAll, static_cast<int>(boards.size()));
  if (!summary.empty() && code == kDone) out.set_summary(summary);
  return code;
}

}  // namespace maint::commands
