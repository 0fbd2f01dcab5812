#include "maint/engine/undo_history.h"

#include <algorithm>
#include <set>

#include "maint/engine/maintenance_journal.h"
#include "maint/engine/policy_file.h"
#include "platform/ascii.h"
#include "platform/file.h"
#include "platform/file_state.h"
#include "platform/safe_save.h"
#include "store/path_join.h"

namespace maint {

namespace {

bool there(const std::string& path) {
  return platform::entry_kind(path) == platform::EntryKind::regular;
}

// The numbers n of the history journals that stand, in order.
std::vector<int> history_numbers(const std::string& home) {
  std::vector<int> numbers;
  for (int n = 1; n <= kLargestHistoryRecords; ++n)
    if (there(store::history_journal_path(home, n))) numbers.push_back(n);
  return numbers;
}

// The history's journals that can be read, oldest last, with their numbers.
std::vector<std::pair<int, store::Journal>> history_journals(const std::string& home) {
  std::vector<std::pair<int, store::Journal>> journals;
  store::Journal journal;
  for (int n : history_numbers(home))
    if (store::read_journal_file(store::history_journal_path(home, n), home, journal) ==
        store::JournalRead::ok)
      journals.emplace_back(n, journal);
  return journals;
}

// Every journal of the home that can be read: KZM.JNL and the history.
std::vector<store::Journal> every_journal(const std::string& home) {
  std::vector<store::Journal> journals;
  store::Journal journal;
  if (store::read_journal(home, journal) == store::JournalRead::ok) journals.push_back(journal);
  for (auto& [n, older] : history_journals(home)) journals.push_back(std::move(older));
  return journals;
}

std::string upper(std::string_view text) {
  std::string out;
  for (char c : text) out += platform::ascii_upper(c);
  return out;
}

// The kept copies that the readable journals of the history name, in upper case.
std::set<std::string> named_by(const std::vector<store::Journal>& journals) {
  std::set<std::string> named;
  for (const store::Journal& journal : journals)
    for (const store::JournalStep& step : journal.steps)
      if (step.action == store::StepAction::restore) named.insert(upper(step.other));
  return named;
}

// The kept copies that no journal names go; the folder goes with the last.
// A journal that stands but cannot be read keeps every copy.
bool sweep_kept_copies(const std::string& home) {
  const std::string kept = store::kept_directory_path(home);
  if (platform::entry_kind(kept) != platform::EntryKind::directory) return true;
  const std::vector<store::Journal> journals = every_journal(home);
  const std::size_t standing = history_numbers(home).size() + (there(store::journal_path(home)));
  if (journals.size() != standing) return true;
  if (journals.empty()) return platform::remove_private_directory(kept);
  const std::set<std::string> named = named_by(journals);
  bool removed = true;
  for (const std::string& name : platform::directory_names(kept)) {
    const std::string path = store::path_join(kept, name);
    if (!named.contains(upper(path)) && there(path))
      removed = platform::remove_file(path) && removed;
  }
  platform::commit_directory_of(store::path_join(kept, "00000000.KPT"));
  return removed;
}

std::int64_t kept_bytes_of(const store::Journal& journal) {
  std::int64_t bytes = 0;
  for (const store::JournalStep& step : journal.steps)
    if (step.action == store::StepAction::restore) bytes += platform::file_state(step.other).size;
  return bytes;
}

// What the history may take: as much as the board files it covers hold now.
std::int64_t size_bound(const std::vector<store::Journal>& journals) {
  std::set<std::string> files;
  std::int64_t bytes = 0;
  for (const store::Journal& journal : journals)
    for (const store::JournalStep& step : journal.steps)
      if (files.insert(upper(step.path)).second) bytes += platform::file_state(step.path).size;
  return bytes;
}

int highest_kept_number(const std::string& home) {
  int highest = 0;
  for (const std::string& name : platform::directory_names(store::kept_directory_path(home))) {
    if (name.size() != 12) continue;
    int n = 0;
    bool digits = true;
    for (char c : name.substr(0, 8)) {
      digits = digits && platform::is_ascii_digit(c);
      n = n * 10 + (c - '0');
    }
    if (digits) highest = std::max(highest, n);
  }
  return highest;
}

}  // namespace

std::vector<HistoryRecord> read_history(const std::string& home) {
  std::vector<HistoryRecord> records;
  std::vector<std::string> paths;
  store::Journal last;
  if (store::read_journal(home, last) == store::JournalRead::ok && last.finished)
    paths.push_back(store::journal_path(home));
  for (int n : history_numbers(home)) paths.push_back(store::history_journal_path(home, n));
  for (const std::string& path : paths) {
    HistoryRecord record;
    record.path = path;
    if (store::read_journal_file(path, home, record.journal) != store::JournalRead::ok) break;
    for (const store::JournalStep& step : record.journal.steps)
      if (step.action != store::StepAction::absent || step.end.present) ++record.files;
    record.kept_bytes = kept_bytes_of(record.journal);
    records.push_back(std::move(record));
  }
  return records;
}

void set_aside_kept_copies(const std::string& home, const std::string& aside) {
  const std::string kept = store::kept_directory_path(home);
  if (platform::entry_kind(kept) != platform::EntryKind::directory) return;
  if (history_numbers(home).empty()) {
    platform::rename_file(kept, aside);
    return;
  }
  std::vector<store::Journal> history;
  for (auto& [n, journal] : history_journals(home)) history.push_back(std::move(journal));
  const std::set<std::string> named = named_by(history);
  if (!platform::make_private_directory(aside)) return;
  for (const std::string& name : platform::directory_names(kept)) {
    const std::string path = store::path_join(kept, name);
    if (!named.contains(upper(path)) && there(path))
      platform::rename_file(path, store::path_join(aside, name));
  }
  platform::commit_directory_of(store::path_join(aside, "00000000.KPT"));
  platform::commit_directory_of(store::path_join(kept, "00000000.KPT"));
}

void settle_history(const std::string& home) {
  std::vector<int> numbers = history_numbers(home);
  std::size_t next = 0;
  if (!there(store::journal_path(home)) && !numbers.empty()) {
    platform::rename_file(store::history_journal_path(home, numbers.front()),
                          store::journal_path(home));
    next = 1;
  }
  for (int wanted = 1; next < numbers.size(); ++next, ++wanted)
    if (numbers[next] != wanted)
      platform::rename_file(store::history_journal_path(home, numbers[next]),
                            store::history_journal_path(home, wanted));
  platform::commit_directory_of(store::journal_path(home));
}

bool make_room_for_run(const std::string& home, int records, int& highest) {
  settle_history(home);
  const std::string last = store::journal_path(home);
  if (there(last)) {
    // The oldest give way, the others move one place back, the last run's
    // journal becomes the newest of the history.
    const std::vector<int> numbers = history_numbers(home);
    for (int n : numbers)
      if (n >= records - 1 && !platform::remove_file(store::history_journal_path(home, n)))
        return false;
    for (auto n = numbers.rbegin(); n != numbers.rend(); ++n)
      if (*n < records - 1 && !platform::rename_file(store::history_journal_path(home, *n),
                                                     store::history_journal_path(home, *n + 1)))
        return false;
    if (records >= 2 ? !platform::rename_file(last, store::history_journal_path(home, 1))
                     : !platform::remove_file(last))
      return false;
  }
  // Within the size bound: the oldest go first; the run before the last
  // stays, whatever its copies take (a prune that removed most of a board
  // leaves copies far larger than the board).
  // Each journal is read, and its copies measured, once.
  std::vector<std::pair<int, store::Journal>> history = history_journals(home);
  std::vector<store::Journal> journals;
  std::int64_t kept = 0;
  for (const auto& [n, journal] : history) {
    journals.push_back(journal);
    kept += kept_bytes_of(journal);
  }
  while (journals.size() > 1 && kept > size_bound(journals)) {
    if (!platform::remove_file(store::history_journal_path(home, history.back().first)))
      return false;
    kept -= kept_bytes_of(journals.back());
    journals.pop_back();
    history.pop_back();
  }
  platform::commit_directory_of(last);
  const bool swept = sweep_kept_copies(home);
  highest = highest_kept_number(home);
  return swept;
}

bool forget_last_run(const std::string& home) {
  if (journal_names_problem(home)) return false;
  const std::string last = store::journal_path(home);
  if (there(last) && !platform::remove_file(last)) return false;
  platform::commit_directory_of(last);
  settle_history(home);
  return sweep_kept_copies(home);
}

int history_records_setting(const std::string& home) {
  const std::optional<std::string> bytes = read_home_policy(home);
  if (!bytes) return kDefaultHistoryRecords;
  std::vector<PolicyError> errors;
  return read_policy(*bytes, errors).history_records.value_or(kDefaultHistoryRecords);
}

}  // namespace maint
