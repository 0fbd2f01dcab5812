#include "maint/engine/maintenance_journal.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>

#include "maint/engine/maintenance_texts.h"
#include "maint/engine/undo_history.h"
#include "maint/engine/whole_file.h"
#include "platform/ascii.h"
#include "platform/directory_hold.h"
#include "platform/file.h"
#include "platform/file_state.h"
#include "platform/open_files.h"
#include "platform/safe_save.h"
#include "platform/sjis_bytes.h"
#include "platform/transaction.h"
#include "store/board_directory.h"
#include "store/format.h"
#include "store/path_join.h"

namespace maint {

namespace {

constexpr const char* kUnreadable = "%s が読めません";
constexpr const char* kCannotKeep = "%s の控えが作れません";
constexpr const char* kCannotWrite = "%s が書けません";
constexpr const char* kHeldOpen = "%s は %s (%d) が使用中です";
constexpr const char* kHeldByUnseen = "%s は他のプロセスが使用中です";
constexpr const char* kOpenedDuringRun = "%s を実行中に %s (%d) が開きました";
constexpr const char* kOpenedDuringRunByUnseen = "%s を実行中に他のプロセスが開きました";
constexpr const char* kRestoreScratch = "KZMRST.$$$";
constexpr const char* kLinkRefused = "%s はシンボリックリンクなので使えません";
constexpr const char* kLinkNotRun = "%s はシンボリックリンクなので実行できません";
constexpr const char* kNotRegularNotRun = "%s は通常のファイルではないので実行できません";
constexpr const char* kNotItsKind = "%s は KZM の作ったものではないので使えません";
constexpr const char* kSetAside = "%s が読めないので実行できません (%s に移しました)";
constexpr const char* kSetAsideName = "KZM.BAD";
constexpr const char* kSetAsideKept = "KZMKEEP.BAD";

// The directory part of a DOS path, with its backslash.
std::string directory_of(const std::string& path) {
  const std::size_t separator = platform::find_last_single_byte(path, "\\:");
  return path.substr(0, separator == std::string::npos ? 0 : separator + 1);
}

bool exists(const std::string& path) {
  return platform::file_state(path).present;
}

void remove_save_scratch_files(const std::string& directory) {
  for (const std::string& name : platform::directory_names(directory))
    if (platform::is_scratch_name(name)) platform::remove_file(directory + name);
}

}  // namespace

std::optional<std::string> journal_names_problem(const std::string& home) {
  using platform::EntryKind;
  const std::string journal = store::journal_path(home);
  const std::string kept = store::kept_directory_path(home);
  for (const auto& [path, kind] :
       {std::pair{journal, EntryKind::regular}, std::pair{kept, EntryKind::directory}}) {
    const EntryKind found = platform::entry_kind(path);
    if (found == EntryKind::link) return store::format(kLinkRefused, path.c_str());
    if (found != EntryKind::none && found != kind) return store::format(kNotItsKind, path.c_str());
  }
  return std::nullopt;
}

namespace {

// Puts the kept copy back over `path` by way of a scratch file beside it.
bool restore(const std::string& path, const std::string& kept) {
  const platform::FileState now = platform::file_state(path);
  const platform::FileState copy = platform::file_state(kept);
  if (!copy.present) return false;
  if (now.present && now.inode == copy.inode) return true;  // the run never got to it
  const std::string scratch = directory_of(path) + kRestoreScratch;
  if (platform::file_state(scratch).present) platform::remove_file(scratch);
  return platform::keep_copy(kept, scratch) && platform::replace_file(scratch, path);
}

}  // namespace

std::string set_aside_damaged_journal(const std::string& home) {
  const std::string journal = store::journal_path(home);
  if (const std::optional<std::string> refused = journal_names_problem(home)) return *refused;
  if (!exists(journal)) return store::format(kUnreadable, journal.c_str());
  // The older ones give way: the newest damaged journal is the one to see.
  const std::string aside = store::path_join(home, kSetAsideName);
  const std::string kept_aside = store::path_join(home, kSetAsideKept);
  if (platform::entry_kind(aside) == platform::EntryKind::regular) platform::remove_file(aside);
  platform::remove_private_directory(kept_aside);
  if (!platform::rename_file(journal, aside))
    return store::format(kUnreadable, store::kJournalFile);
  // The kept copies go aside with it, those of the undo history's runs
  // before it excepted.
  set_aside_kept_copies(home, kept_aside);
  platform::commit_directory_of(journal);
  return store::format(kSetAside, store::kJournalFile, kSetAsideName);
}

RunJournal::RunJournal(std::string home) : home_(std::move(home)) {}

std::vector<std::unique_ptr<platform::DirectoryHold>> RunJournal::hold_directories_of_steps()
    const {
  std::set<std::string> directories;
  for (const store::JournalStep& step : journal_.steps)
    for (const std::string* path : {&step.path, &step.other})
      if (!path->empty()) directories.insert(directory_of(*path));
  std::vector<std::unique_ptr<platform::DirectoryHold>> holds;
  for (const std::string& directory : directories)
    if (!directory.empty()) holds.push_back(std::make_unique<platform::DirectoryHold>(directory));
  return holds;
}

bool RunJournal::planned(const std::string& path) const {
  return planned_paths_.contains(path);
}

void RunJournal::keep(const std::string& path, KeepAs how) {
  planned_.push_back({store::StepAction::restore, path, "", how});
  planned_paths_.insert(path);
}

void RunJournal::keep_once(const std::string& path, KeepAs how) {
  if (auto it = kept_once_.find(path); it != kept_once_.end()) {
    planned_[it->second].written_in_place = true;
    return;
  }
  kept_once_.emplace(path, planned_.size());
  keep(path, how);
}

void RunJournal::keep_rename_target(const std::string& path) {
  keep(path, KeepAs::link);
  planned_.back().rename_target = true;
}

void RunJournal::absent(const std::string& path) {
  planned_.push_back({store::StepAction::absent, path, "", KeepAs::link});
  planned_paths_.insert(path);
}

void RunJournal::rename(const std::string& from, const std::string& to) {
  planned_.push_back({store::StepAction::rename, from, to, KeepAs::link});
  planned_paths_.insert(from);
  planned_paths_.insert(to);
}

bool RunJournal::begin(store::JournalBoardKind kind, int board_number,
                       store::JournalOperation operation) {
  const bool more = run_ != nullptr;
  const std::size_t from = journal_.steps.size();
  if (!more) {
    if (const std::optional<std::string> refused = journal_names_problem(home_)) {
      problem_ = *refused;
      return false;
    }
    store::Journal last;
    switch (store::read_journal(home_, last)) {
      case store::JournalRead::damaged:
        problem_ = set_aside_damaged_journal(home_);
        return false;
      case store::JournalRead::ok:
        if (!last.finished) {
          problem_ = texts::kUnfinishedRun;
          return false;
        }
        break;
      case store::JournalRead::none:
        break;
    }
  }
  if (!check_files(from)) {
    forget_plan_from(from);
    return false;
  }
  const std::string kept_directory = store::kept_directory_path(home_);
  if (!more) {
    // The last run's journal joins the history; this run's copies are
    // numbered on from the history's.
    if (!make_room_for_run(home_, history_records_setting(home_), kept_count_) ||
        !platform::make_private_directory(kept_directory)) {
      problem_ = store::format(kCannotWrite, kept_directory.c_str());
      return false;
    }
    journal_ = store::Journal{};
    journal_.board_kind = kind;
    journal_.board_number = board_number;
    journal_.operation = operation;
    journal_.started = static_cast<std::int64_t>(std::time(nullptr));
  }
  const auto kind_before = journal_.board_kind;
  const auto operation_before = journal_.operation;
  const bool several_before = journal_.several_boards;
  if (more) join_run_head(kind, board_number, operation);
  if (!keep_and_save(from)) {
    if (more) {
      journal_.board_kind = kind_before;
      journal_.operation = operation_before;
      journal_.several_boards = several_before;
      forget_plan_from(from);
    } else {
      forget_last_run(home_);
    }
    return false;
  }
  if (!more) run_ = std::make_unique<platform::Transaction>();
  return true;
}

void RunJournal::join_run_head(store::JournalBoardKind kind, int board_number,
                               store::JournalOperation operation) {
  if (board_number != journal_.board_number || kind != journal_.board_kind)
    journal_.several_boards = true;
  if (kind != journal_.board_kind) journal_.board_kind = store::JournalBoardKind::both;
  if (operation != journal_.operation) journal_.operation = store::JournalOperation::both;
}

bool RunJournal::check_files(std::size_t from) {
  // Every file the run renames, or makes where none was, is a regular file
  // or not there: a link would be renamed or replaced itself, and the undo
  // could not give it back. (The files it keeps are checked as they are kept.)
  for (std::size_t i = from; i < planned_.size(); ++i) {
    const Planned& p = planned_[i];
    if (p.action == store::StepAction::restore) continue;
    for (const std::string* path : {&p.path, &p.other}) {
      if (path->empty()) continue;
      const platform::EntryKind kind = platform::entry_kind(*path);
      if (kind == platform::EntryKind::link) {
        problem_ = store::format(kLinkNotRun, path->c_str());
        return false;
      }
      if (kind != platform::EntryKind::none && kind != platform::EntryKind::regular) {
        problem_ = store::format(kNotRegularNotRun, path->c_str());
        return false;
      }
    }
  }
  // Another program with one of the files open (the host in an emulator, an
  // editor) would see them change under it, or change them itself.
  // One look serves the run: the saves that follow answer from it. The
  // watch begins first, so that an open just after the look is seen too.
  if (!openers_) openers_ = std::make_unique<platform::OpenWatch>();
  // A later board of a command: the opens of the boards before it are read
  // now (an other's answer is kept for finish), so that the kernel's queue,
  // which this run's own opens fill, stays as short as one board's.
  else
    openers_->other_opener();
  for (std::size_t i = from; i < planned_.size(); ++i)
    for (const std::string* path : {&planned_[i].path, &planned_[i].other})
      if (!path->empty()) openers_->watch(*path);
  if (!holders_) holders_ = std::make_unique<platform::OpenFilesSnapshot>();
  std::vector<std::string> files;
  for (std::size_t i = from; i < planned_.size(); ++i)
    if (planned_[i].action != store::StepAction::absent) files.push_back(planned_[i].path);
  if (const std::optional<platform::FileHolder> holder = platform::find_other_holder(files)) {
    problem_ = holder->pid == 0 ? store::format(kHeldByUnseen, holder->path.c_str())
                                : store::format(kHeldOpen, holder->path.c_str(),
                                                holder->program.c_str(), holder->pid);
    return false;
  }
  return true;
}

bool RunJournal::keep_and_save(std::size_t from) {
  const std::string kept_directory = store::kept_directory_path(home_);
  // The kept directory is the run's own (the home's lock keeps the other
  // programs out): the copies are made in it from one listing.
  const platform::DirectoryHold kept_hold(kept_directory);
  // The kept copies are committed together, before the journal that names them.
  platform::Transaction keeps;
  for (std::size_t i = from; i < planned_.size(); ++i) {
    const Planned& p = planned_[i];
    store::JournalStep step{p.action, p.path, p.other, {}};
    if (p.action == store::StepAction::restore) {
      if (!exists(p.path)) {
        step.action = store::StepAction::absent;
      } else {
        step.other = store::path_join(kept_directory, store::format("%08d.KPT", ++kept_count_));
        const bool made = platform::keep_copy(
            p.path, step.other,
            p.how == KeepAs::link ? platform::Keep::link_when_possible : platform::Keep::copy,
            &keeps);
        if (!made) {
          problem_ = store::format(kCannotKeep, p.path.c_str());
          return false;
        }
      }
    }
    journal_.steps.push_back(std::move(step));
  }
  if (!keeps.commit()) {
    problem_ = store::format(kCannotWrite, kept_directory.c_str());
    return false;
  }
  platform::commit_directory_of(store::path_join(kept_directory, "00000000.KPT"));
  // With the journal committed, a crash is put right from it: the run's own
  // saves are made durable together at its end.
  if (!save_journal(home_, journal_)) {
    problem_ = store::format(kCannotWrite, store::journal_path(home_).c_str());
    return false;
  }
  return true;
}

// A later board of a command that was refused: its plan and the steps made
// of it go (kept copies it left are removed with the journal's folder).
void RunJournal::forget_plan_from(std::size_t from) {
  std::erase_if(kept_once_, [from](const auto& kept) { return kept.second >= from; });
  for (std::size_t i = from; i < planned_.size(); ++i) {
    planned_paths_.erase(planned_[i].path);
    if (!planned_[i].other.empty()) planned_paths_.erase(planned_[i].other);
  }
  planned_.resize(std::min(planned_.size(), from));
  journal_.steps.resize(std::min(journal_.steps.size(), from));
}

bool RunJournal::finish() {
  // Everything the run wrote is on the disk before the journal says so: the
  // files the journal names, and their directories, nothing else.
  // What the run saved whole has been handed to its transaction as it went;
  // files written in place and new files written by other means are named
  // here; for the rest (renamed, removed, replaced) their directories.
  using Contents = platform::Transaction::Contents;
  if (const std::optional<platform::FileHolder> opener =
          openers_ ? openers_->other_opener() : std::nullopt) {
    problem_ = opener->pid == 0 ? store::format(kOpenedDuringRunByUnseen, opener->path.c_str())
                                : store::format(kOpenedDuringRun, opener->path.c_str(),
                                                opener->program.c_str(), opener->pid);
    return false;
  }
  if (openers_) openers_->stop();
  // The run is still the only writer of its boards' directories: each is
  // read once, and every file in it is committed and measured from that
  // listing instead of being looked up from the drive's root again.
  std::vector<std::unique_ptr<platform::DirectoryHold>> holds = hold_directories_of_steps();
  for (std::size_t i = 0; i < journal_.steps.size(); ++i) {
    const store::JournalStep& step = journal_.steps[i];
    const bool in_place = planned_[i].action == store::StepAction::absent ||
                          (planned_[i].action == store::StepAction::restore &&
                           (planned_[i].how == KeepAs::copy || planned_[i].written_in_place));
    run_->adopt(step.path, in_place ? Contents::written : Contents::unchanged);
    if (step.action == store::StepAction::rename) run_->adopt(step.other, Contents::unchanged);
  }
  const bool committed = run_->commit();
  run_.reset();
  openers_.reset();
  if (!committed) {
    problem_ = store::format(kCannotWrite, store::journal_path(home_).c_str());
    return false;
  }
  // A file where a rename ends is named by two steps: measured once.
  std::unordered_map<std::string, platform::FileState> measured;
  for (std::size_t i = 0; i < journal_.steps.size(); ++i) {
    store::JournalStep& step = journal_.steps[i];
    const std::string& path = store::Journal::checked_path(step);
    auto [known, fresh] = measured.try_emplace(path);
    if (fresh) known->second = platform::file_state(path);
    step.end = known->second;
    // What the run wrote is told apart by its bytes too; a renamed file by
    // its size and time, which a rename keeps.
    if (step.end.present && step.action != store::StepAction::rename && !planned_[i].rename_target)
      step.end_checksum = platform::sample_checksum(step.path);
  }
  holds.clear();
  journal_.finished = true;
  if (save_journal(home_, journal_)) return true;
  problem_ = store::format(kCannotWrite, store::journal_path(home_).c_str());
  return false;
}

bool RunJournal::take_back() {
  // What the run handed over is not needed any more: its bytes go back.
  run_.reset();
  holders_.reset();
  openers_.reset();
  std::string file;
  if (roll_back(home_, journal_, file)) return true;
  problem_ = file;
  return false;
}

std::string RunJournal::description() const {
  return describe_operation(journal_);
}

bool save_journal(const std::string& home, const store::Journal& journal) {
  return platform::save_whole_file(store::journal_path(home), store::encode_journal(journal),
                                   platform::Access::owner_only);
}

bool roll_back(const std::string& home, const store::Journal& journal, std::string& problem) {
  // The kept copies are read only from the run's own directory.
  if (journal_names_problem(home) || store::journal_path_problem(journal, home)) {
    problem = store::kept_directory_path(home);
    return false;
  }
  for (auto step = journal.steps.rbegin(); step != journal.steps.rend(); ++step) {
    bool done = true;
    switch (step->action) {
      case store::StepAction::absent:
        done = !exists(step->path) || platform::remove_file(step->path);
        break;
      case store::StepAction::rename:
        if (!exists(step->path) && exists(step->other))
          done = platform::rename_file(step->other, step->path);
        break;
      case store::StepAction::restore:
        done = restore(step->path, step->other);
        break;
    }
    if (!done) {
      problem = step->path;
      return false;
    }
  }
  // The directories the run wrote in, each once: the scratch files of saves
  // that were cut off go, and what was put back is committed.
  std::vector<std::string> directories;
  for (const store::JournalStep& step : journal.steps) {
    const std::string directory = directory_of(step.path);
    if (std::find(directories.begin(), directories.end(), directory) != directories.end()) continue;
    directories.push_back(directory);
    remove_save_scratch_files(directory);
    platform::commit_directory_of(step.path);
  }
  // The journal's own saves (its marks) leave their scratch files in the home.
  remove_save_scratch_files(directory_of(store::journal_path(home)));
  if (!forget_last_run(home)) {
    problem = store::journal_path(home);
    return false;
  }
  return true;
}

void remove_leftovers(const std::string& home) {
  remove_save_scratch_files(directory_of(store::journal_path(home)));
  if (!exists(store::journal_path(home))) forget_last_run(home);
}

namespace {

// Whether a file is as the run left it: there or not alike, the same size and
// modification time (to the second where a copy kept no more) and, where the
// run recorded one, the same sample checksum. Not its inode: a copied or
// restored home is still the run's.
bool as_left(const store::JournalStep& step) {
  const std::string& path = store::Journal::checked_path(step);
  const platform::FileState now = platform::file_state(path);
  if (now.present != step.end.present) return false;
  if (!now.present) return true;
  constexpr std::int64_t kSecond = 1000000000;
  const bool same_time = now.modified_ns == step.end.modified_ns ||
                         ((now.modified_ns % kSecond == 0 || step.end.modified_ns % kSecond == 0) &&
                          now.modified_ns / kSecond == step.end.modified_ns / kSecond);
  return now.size == step.end.size && same_time &&
         (step.end_checksum == 0 || platform::sample_checksum(path) == step.end_checksum);
}

}  // namespace

std::optional<std::string> board_directory_problem(const std::string& home,
                                                   const store::Journal& journal,
                                                   const store::MessageBoardTree& messages,
                                                   const store::FileBoardTree& files) {
  std::vector<std::string> directories = {directory_of(store::journal_path(home))};
  using Kind = store::JournalBoardKind;
  if (journal.board_kind == Kind::message && !journal.several_boards) {
    directories.push_back(store::message_board_path(messages[journal.board_number], ""));
  } else {
    for (int b = 1; b < store::kBoardCount; ++b) {
      if (journal.board_kind != Kind::file && messages[b].in_use)
        directories.push_back(store::message_board_path(messages[b], ""));
      if (journal.board_kind != Kind::message && files[b].in_use)
        directories.push_back(store::file_board_path(files[b], ""));
    }
  }
  auto of_the_run = [&](const std::string& path) {
    const std::string directory = directory_of(path);
    return std::any_of(directories.begin(), directories.end(), [&](const std::string& d) {
      return platform::equals_ignoring_ascii_case(d, directory);
    });
  };
  for (const store::JournalStep& step : journal.steps) {
    if (!of_the_run(step.path)) return step.path;
    if (step.action == store::StepAction::rename && !of_the_run(step.other)) return step.other;
  }
  return std::nullopt;
}

std::vector<std::string> changed_since_run(const store::Journal& journal) {
  std::vector<std::string> changed;
  for (const store::JournalStep& step : journal.steps)
    if (!as_left(step)) changed.push_back(store::Journal::checked_path(step));
  return changed;
}

std::string describe_operation(const store::Journal& journal, const std::string& label) {
  if (journal.board_kind == store::JournalBoardKind::both)
    return store::format("%sと%sのメンテナンス", texts::kMessageBoards, texts::kFileBoards);
  const bool prune = journal.operation == store::JournalOperation::prune;
  return store::format(
      "%s %d%s%s の%s",
      journal.board_kind == store::JournalBoardKind::message ? texts::kMessageBoards
                                                             : texts::kFileBoards,
      journal.board_number, label.empty() ? "" : (" (" + label + ")").c_str(),
      journal.several_boards ? " ほか" : "", prune ? "メッセージ削除" : "ファイルヘッダ最適化");
}

std::string describe_time(std::int64_t seconds) {
  const auto time = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&time, &local);
  return store::format("%02d/%02d/%02d %02d:%02d:%02d", local.tm_year % 100, local.tm_mon + 1,
                       local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

}  // namespace maint
