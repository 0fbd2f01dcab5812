#include "maint/file_maintenance.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <unordered_set>
#include <vector>

#include "maint/maintenance_journal.h"
#include "maint/maintenance_texts.h"
#include "maint/recovery.h"
#include "maint/step_progress.h"
#include "maint/whole_file.h"
#include "platform/home.h"
#include "platform/safe_save.h"
#include "store/ascii.h"
#include "store/board_directory.h"
#include "store/file_board_store.h"
#include "store/format.h"
#include "toolkit/message_window.h"

namespace maint {

namespace {

constexpr const char* kTreeNotice = "ツリーはファイルメンテナンスの必要がありません";
constexpr const char* kNoFiles = "ファイルは一つも登録されていません";
constexpr const char* kProgressTitle = "ファイルヘッダ最適化";
constexpr const char* kBodyMissing = "%-12s : 実体がありません";
constexpr const char* kCommentMissing = "%-12s : コメントファイルがありません";
constexpr const char* kAliasFailure = "エイリアス関連";
constexpr const char* kCannotRemove = "%s を削除できないので異常終了します";
constexpr const char* kHeaderUnwritable = "ファイルヘッダが書けないので異常終了します";
constexpr const char* kIndexFiles[] = {"FILENAME.FDR", "ID.FDR", "COMMENT.FDR"};

constexpr long kEntrySize = static_cast<long>(store::kFileEntrySize);
// An alias list line: the board label in its first 8 characters, the entry
// number from column 10.
constexpr std::size_t kLabelWidth = 8;
constexpr std::size_t kNumberColumn = 9;

// Whether the file is there, readable or not: a body that cannot be opened is
// still a body, and taking it for missing would drop its entry and let the
// next entry's rename delete it as a leftover.
bool file_exists(const std::string& path) {
  return !path.empty() && platform::modification_time(path).has_value();
}

// The entries of a header file; false when it cannot be read.
bool read_entries(const std::string& path, std::vector<store::FileEntry>& entries) {
  auto file = platform::File::open(path, platform::Intent::read);
  if (!file) return false;
  std::array<std::uint8_t, store::kFileEntrySize> bytes{};
  while (file->read(bytes.data(), bytes.size()) == bytes.size()) {
    store::decode_record(bytes, entries.emplace_back());
  }
  return !file->error();
}

// An alias entry of this board that stands for an entry of this board, or
// reaches one through the entry it stands for: settled after the last entry.
struct SameBoardAlias {
  int old_number;
  int new_number;
  int target;         // the old number of the entry it stands for
  bool names_target;  // its own alias_number names the target
};

class Compaction {
 public:
  Compaction(MaintenanceContext& context, int board_number, platform::File& old_entries,
             platform::File& new_entries)
      : tk_(context.toolkit),
        boards_(context.file_boards),
        b_(board_number),
        board_(boards_[board_number]),
        old_entries_(old_entries),
        new_entries_(new_entries),
        target_(boards_),
        old_identity_(boards_),
        new_identity_(boards_),
        list_owner_(boards_) {}

  bool run();

 private:
  bool fail(const std::string& message) {
    toolkit::show_error(tk_, message);
    return false;
  }
  std::string path_of(int number, const char* extension) const {
    return store::file_board_path(board_, store::numbered_file_name(number, extension));
  }

  bool keep_entry(int i, int j, store::FileEntry& entry);
  bool renumber_file(int i, int j, const char* extension);
  void move_alias_line(store::EntryHandle& target, int i, int j);
  bool follow_alias(int i, int j, const store::FileEntry& entry);
  void repoint_aliases(int i, int j);
  bool settle_same_board_aliases();
  bool write_entry(int j, const store::FileEntry& entry);
  int new_number_of(int old_number) const {
    return old_number >= 1 && old_number < static_cast<int>(new_numbers_.size())
               ? new_numbers_[old_number]
               : 0;
  }

  toolkit::Toolkit& tk_;
  store::FileBoardTree& boards_;
  const int b_;
  store::FileBoardRecord& board_;
  platform::File& old_entries_;
  platform::File& new_entries_;
  store::EntryHandle target_, old_identity_, new_identity_;
  store::EntryHandle list_owner_;    // names an alias list only, never holds a stream
  std::vector<int> new_numbers_{0};  // by old number; 0 for a dropped entry
  std::vector<SameBoardAlias> same_board_;
};

bool Compaction::run() {
  const long size = old_entries_.size();
  const long n = size > 0 ? size / kEntrySize : 0;
  if (n == 0) {
    toolkit::show_notice(tk_, kNoFiles);
    return false;
  }
  {
    StepProgress progress(tk_, kProgressTitle, n);
    int j = 1;
    std::array<std::uint8_t, store::kFileEntrySize> bytes{};
    old_entries_.seek(0);
    for (int i = 1; old_entries_.read(bytes.data(), bytes.size()) == bytes.size(); ++i) {
      progress.step(i);
      store::FileEntry entry;
      store::decode_record(bytes, entry);
      bool kept = false;
      if (entry.erased == 0) {
        if (entry.alias_board == 0 && !file_exists(path_of(i, "BIN"))) {
          toolkit::show_error(tk_, store::format(kBodyMissing, entry.file_name.str().c_str()));
        } else {
          if (!keep_entry(i, j, entry) || !write_entry(j, entry)) return false;
          kept = true;
        }
      }
      new_numbers_.push_back(kept ? j++ : 0);
    }
    if (!settle_same_board_aliases()) return false;
    if (!new_entries_.flush()) return fail(kHeaderUnwritable);
  }
  target_.release();
  return true;
}

// Steps d to f for an entry that stays: i its old number, j its new one.
bool Compaction::keep_entry(int i, int j, store::FileEntry& entry) {
  if (entry.has_comment_file && !file_exists(path_of(i, "TXT"))) {
    toolkit::show_notice(tk_, store::format(kCommentMissing, entry.file_name.str().c_str()));
    entry.has_comment_file = 0;
  }
  if (entry.alias_board != 0) {
    if (entry.alias_board == b_) {
      same_board_.push_back({i, j, entry.alias_number, true});
    } else if (i != j && !follow_alias(i, j, entry)) {
      return false;
    }
    // An alias's comment text follows it like any other entry's.
    return i == j || !entry.has_comment_file || renumber_file(i, j, "TXT");
  }
  if (i == j) return true;
  if (!renumber_file(i, j, "BIN")) return false;
  if (entry.has_comment_file && !renumber_file(i, j, "TXT")) return false;
  if (entry.has_aliases()) {
    if (!renumber_file(i, j, "ALS")) return false;
    repoint_aliases(i, j);
  }
  return true;
}

// "FILE%04d.<extension>" from number i to number j; a file of number j left
// behind by an erased or dropped entry is deleted first. The rename is tried
// first: it fails when such a file is there (renames never replace), and when
// there is none, looking for it would cost a search of the directory.
bool Compaction::renumber_file(int i, int j, const char* extension) {
  const std::string from = path_of(i, extension);
  const std::string to = path_of(j, extension);
  if (platform::rename_file(from, to)) return true;
  const std::string to_name = store::numbered_file_name(j, extension);
  if (file_exists(to) && !platform::remove_file(to))
    return fail(store::format(kCannotRemove, to_name.c_str()));
  if (!platform::rename_file(from, to))
    return fail(store::format(texts::kCannotRename, store::numbered_file_name(i, extension).c_str(),
                              to_name.c_str()));
  return true;
}

// The alias line of (b, i) in the target's alias list becomes that of (b, j).
// Neither half ends the run: the alias entry itself is right, and a list that
// cannot be rewritten only lacks a line, as the host's own lists may.
void Compaction::move_alias_line(store::EntryHandle& target, int i, int j) {
  old_identity_.set_identity(b_, i);
  new_identity_.set_identity(b_, j);
  if (file_exists(target.alias_list_path())) store::remove_alias_line(target, old_identity_);
  store::add_alias_line(target, new_identity_);
}

// Step e for an alias standing for an entry of another board: the entry it
// stands for, one alias further when that is an alias itself, lists the alias
// under its new number.
bool Compaction::follow_alias(int i, int j, const store::FileEntry& entry) {
  if (target_.load(entry.alias_board, entry.alias_number, false) != 0) return fail(kAliasFailure);
  const store::FileEntry& reached = target_.entry();
  if (reached.alias_board == b_) {
    same_board_.push_back({i, j, reached.alias_number, false});
    return true;
  }
  if (reached.alias_board != 0 &&
      target_.load(reached.alias_board, reached.alias_number, false) != 0)
    return fail(kAliasFailure);
  move_alias_line(target_, i, j);
  return true;
}

// The aliases on other boards that its alias list names stand for (b, j) now.
// Aliases on this board are settled at the end.
void Compaction::repoint_aliases(int i, int j) {
  auto list = store::AliasListReader::open(path_of(j, "ALS"));
  if (!list) return;
  store::EntryHandle alias(boards_);
  std::string line;
  while (list->next(line)) {
    const std::string_view text = line;
    const std::string_view label = text.substr(0, std::min(text.find(' '), kLabelWidth));
    int c = 0;
    while (c < store::kBoardCount &&
           !store::equals_ignoring_ascii_case(boards_[c].label.view(), label))
      ++c;
    if (c == store::kBoardCount || c == b_) continue;
    const int m =
        text.size() > kNumberColumn ? static_cast<int>(std::atol(line.c_str() + kNumberColumn)) : 0;
    if (alias.load(c, m, false) != 0) continue;
    store::FileEntry& found = alias.entry();
    // A line left behind may name an entry that stands for something else
    // by now; only an alias of this entry follows it.
    if (found.alias_board != b_ || found.alias_number != i) continue;
    found.alias_number = static_cast<std::int16_t>(j);
    alias.write();
  }
}

// Every alias between entries of this board, in the old order, once all
// entries are written: the alias names its target's new number, and the
// target's alias list names the alias's new number. An alias that keeps its
// number needs nothing of its target, so a target that was dropped leaves it
// as it is; only one that moves must find its target.
bool Compaction::settle_same_board_aliases() {
  store::EntryHandle alias(boards_);
  for (const SameBoardAlias& pending : same_board_) {
    const int target = new_number_of(pending.target);
    if (target == 0) {
      if (pending.old_number == pending.new_number) continue;
      return fail(kAliasFailure);
    }
    if (pending.names_target && target != pending.target) {
      if (alias.load(b_, pending.new_number, false) != 0) return fail(kAliasFailure);
      alias.entry().alias_number = static_cast<std::int16_t>(target);
      if (alias.write() != 0) return fail(kHeaderUnwritable);
    }
    if (pending.old_number != pending.new_number) {
      list_owner_.set_identity(b_, target);
      move_alias_line(list_owner_, pending.old_number, pending.new_number);
    }
  }
  return true;
}

bool Compaction::write_entry(int j, const store::FileEntry& entry) {
  std::array<std::uint8_t, store::kFileEntrySize> bytes{};
  store::encode_record(entry, bytes);
  if (!new_entries_.seek((j - 1) * kEntrySize) ||
      new_entries_.write(bytes.data(), bytes.size()) != bytes.size())
    return fail(kHeaderUnwritable);
  return true;
}

// The files a compaction may change, for the journal: first every file whose
// bytes are kept (or that is not there yet), then the renames in the order the
// run makes them, so that undoing them last to first finds each file where
// the later steps left it.
class CompactionPlan {
 public:
  CompactionPlan(RunJournal& journal, store::FileBoardTree& boards, int board_number)
      : journal_(journal), boards_(boards), b_(board_number), board_(boards[board_number]) {}

  void plan(const std::vector<store::FileEntry>& entries);

 private:
  std::string path_of(int number, const char* extension) const {
    return store::file_board_path(board_, store::numbered_file_name(number, extension));
  }
  int new_number_of(int old_number) const {
    return old_number >= 1 && old_number < static_cast<int>(new_numbers_.size())
               ? new_numbers_[old_number]
               : 0;
  }
  // An alias list, written in place: kept as a copy, with the scratch file of
  // its rewrite.
  void keep_list(const std::string& path) {
    if (path.empty() || journal_.planned(path)) return;
    journal_.keep(path, KeepAs::copy);
    journal_.absent(scratch_path_of(path));
  }
  void plan_rename(int i, int j, const char* extension) {
    const std::string from = path_of(i, extension);
    const std::string to = path_of(j, extension);
    // A file left behind at the new number is removed by the run; one that an
    // earlier rename moves on is not there any more, and that rename keeps it.
    if (!journal_.planned(to) && !moved_on_.contains(to)) journal_.keep(to, KeepAs::link);
    moved_on_.insert(from);
    renames_.emplace_back(from, to);
  }
  // Whether board c's header file is there to read; the run's entry handles
  // would create a missing one.
  bool header_there(int c) {
    if (c <= 0 || c >= store::kBoardCount) return false;
    const std::string path = store::file_header_path(boards_[c]);
    if (file_exists(path)) return true;
    if (!journal_.planned(path)) journal_.absent(path);
    return false;
  }
  void plan_alias(int i, int j, const store::FileEntry& entry);
  void plan_repointing(int i);

  RunJournal& journal_;
  store::FileBoardTree& boards_;
  const int b_;
  store::FileBoardRecord& board_;
  std::vector<int> new_numbers_{0};
  std::vector<std::pair<std::string, std::string>> renames_;
  std::unordered_set<std::string> moved_on_;  // the sources of the renames so far
};

void CompactionPlan::plan(const std::vector<store::FileEntry>& entries) {
  const std::string header = store::file_header_path(board_);
  journal_.keep(store::file_board_path(board_, "FHEADER.BAK"), KeepAs::link);
  journal_.keep(header, KeepAs::link);
  journal_.absent(scratch_path_of(header));
  for (const char* name : kIndexFiles)
    journal_.keep(store::file_board_path(board_, name), KeepAs::link);
  int next = 1;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const store::FileEntry& entry = entries[k];
    const int i = static_cast<int>(k) + 1;
    const bool kept =
        entry.erased == 0 && (entry.alias_board != 0 || file_exists(path_of(i, "BIN")));
    new_numbers_.push_back(kept ? next++ : 0);
  }
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const store::FileEntry& entry = entries[k];
    const int i = static_cast<int>(k) + 1;
    const int j = new_numbers_[i];
    if (j == 0) continue;
    const bool comment = entry.has_comment_file && file_exists(path_of(i, "TXT"));
    if (entry.alias_board != 0) {
      plan_alias(i, j, entry);
      if (i != j && comment) plan_rename(i, j, "TXT");
      continue;
    }
    if (i == j) continue;
    plan_rename(i, j, "BIN");
    if (comment) plan_rename(i, j, "TXT");
    if (entry.has_aliases()) {
      keep_list(path_of(i, "ALS"));
      plan_repointing(i);
      plan_rename(i, j, "ALS");
    }
  }
  for (const auto& [from, to] : renames_) journal_.rename(from, to);
}

// The alias lists that the alias's move rewrites: that of the entry it stands
// for (one alias further when that is an alias itself), or, between entries of
// this board, that of its target under the old and the new number.
void CompactionPlan::plan_alias(int i, int j, const store::FileEntry& entry) {
  int same_board_target = 0;
  if (entry.alias_board == b_) {
    same_board_target = entry.alias_number;
  } else if (i != j && header_there(entry.alias_board)) {
    store::EntryHandle target(boards_);
    if (target.load(entry.alias_board, entry.alias_number, false) != 0) return;
    const store::FileEntry reached = target.entry();
    if (reached.alias_board == b_) {
      same_board_target = reached.alias_number;
    } else if (reached.alias_board == 0) {
      keep_list(target.alias_list_path());
    } else if (header_there(reached.alias_board) &&
               target.load(reached.alias_board, reached.alias_number, false) == 0) {
      keep_list(target.alias_list_path());
    }
  }
  if (same_board_target != 0) {
    keep_list(path_of(same_board_target, "ALS"));
    const int moved = new_number_of(same_board_target);
    if (moved != 0) keep_list(path_of(moved, "ALS"));
  }
}

// The header files of the other boards whose aliases the entry's list names:
// their entries are written in place.
void CompactionPlan::plan_repointing(int i) {
  auto list = store::AliasListReader::open(path_of(i, "ALS"));
  if (!list) return;
  std::string line;
  while (list->next(line)) {
    const std::string_view text = line;
    const std::string_view label = text.substr(0, std::min(text.find(' '), kLabelWidth));
    int c = 0;
    while (c < store::kBoardCount &&
           !store::equals_ignoring_ascii_case(boards_[c].label.view(), label))
      ++c;
    if (c == store::kBoardCount || c == b_) continue;
    const std::string header = store::file_header_path(boards_[c]);
    if (journal_.planned(header)) continue;
    if (header_there(c)) journal_.keep(header, KeepAs::copy);
  }
}

}  // namespace

void maintain_file_board(MaintenanceContext& context, int board_number) {
  toolkit::Toolkit& tk = context.toolkit;
  store::FileBoardRecord& board = context.file_boards[board_number];
  if (board.is_tree) {
    toolkit::show_notice(tk, kTreeNotice);
    return;
  }
  // While a cut-off run stands, its files are not to be touched again.
  if (const std::string refusal = run_refusal(platform::home_dos_directory()); !refusal.empty()) {
    toolkit::show_notice(tk, refusal);
    return;
  }
  const std::string path = store::file_header_path(board);
  const std::string backup = store::file_board_path(board, "FHEADER.BAK");
  const std::string scratch = scratch_path_of(path);
  std::vector<store::FileEntry> entries;
  if (!read_entries(path, entries)) {
    toolkit::show_error(tk, store::format(texts::kCannotOpen, backup.c_str()));
    return;
  }
  RunJournal journal(platform::home_dos_directory());
  CompactionPlan(journal, context.file_boards, board_number).plan(entries);
  if (!journal.begin(store::JournalBoardKind::file, board_number,
                     store::JournalOperation::compaction)) {
    toolkit::show_error(tk, journal.problem());
    return;
  }
  // The header file keeps its entries as its .BAK (a second name, or a copy)
  // before anything changes; a backup that stays would not be this file.
  const bool backed_up =
      (!file_exists(backup) || platform::remove_file(backup)) && platform::keep_copy(path, backup);
  auto old_entries = backed_up ? platform::File::open(backup, platform::Intent::read) : nullptr;
  if (!old_entries) {
    toolkit::show_error(tk, store::format(texts::kCannotOpen, backup.c_str()));
    return;
  }
  // The new header file is built in a scratch file that is the board's shared
  // stream, so that the entry handles that read this board see what the run
  // has written; it replaces the header file as a whole at the end.
  platform::remove_file(scratch);
  platform::File* new_entries =
      board.header_stream.use_count() == 0
          ? board.header_stream.open(scratch, platform::Intent::create_when_missing)
          : nullptr;
  if (!new_entries) {
    toolkit::show_error(tk, store::format(texts::kCannotOpen, path.c_str()));
    return;
  }
  bool done = Compaction(context, board_number, *old_entries, *new_entries).run();
  // A board without entries has had its notice; its run is over all the same.
  const bool finished = done || entries.empty();
  old_entries.reset();
  // What a failed run wrote goes in as well: it matches the renames made so far.
  const bool replaced = board.header_stream.file()->commit();
  store::close_header_file(board);
  if (!replaced || !platform::replace_file(scratch, path)) {
    platform::remove_file(scratch);
    if (finished) toolkit::show_error(tk, kHeaderUnwritable);
    done = false;
  } else if (finished) {
    if (done)
      for (const char* name : kIndexFiles)
        platform::remove_file(store::file_board_path(board, name));
    if (!journal.finish()) {
      toolkit::show_error(tk, journal.problem());
      done = false;
    }
  }
  store::scan_file_entries(board);
  if (done) toolkit::show_notice(tk, texts::kFinished);
}

}  // namespace maint
