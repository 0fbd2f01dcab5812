#include "maint/engine/compaction.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_set>
#include <vector>

#include "maint/engine/maintenance_journal.h"
#include "maint/engine/maintenance_texts.h"
#include "maint/engine/whole_file.h"
#include "platform/ascii.h"
#include "platform/directory_hold.h"
#include "platform/file_state.h"
#include "platform/home.h"
#include "platform/safe_save.h"
#include "store/board_directory.h"
#include "store/file_board_store.h"
#include "store/format.h"

namespace maint {

namespace {

using engine::Code;
using engine::Message;

constexpr const char* kProgressTitle = "ファイルヘッダ最適化";
constexpr const char* kIndexFiles[] = {"FILENAME.FDR", "ID.FDR", "COMMENT.FDR"};

constexpr long kEntrySize = static_cast<long>(store::kFileEntrySize);

// Whether the file is there, readable or not: a body that cannot be opened is
// still a body, and taking it for missing would drop its entry and let the
// next entry's rename delete it as a leftover.
bool file_exists(const std::string& path) {
  return !path.empty() && platform::file_present(path);
}

// Whether a compaction of the board would leave every file as it is: no
// entry erased or without its body (none is dropped, so none is renumbered),
// no comment flag that names a missing text, no part of a record after the
// last whole one, and no index file to delete.
bool changes_nothing(const store::FileBoardRecord& board,
                     const std::vector<store::FileEntry>& entries) {
  if (entries.empty()) return false;  // its own notice
  if (platform::file_state(store::file_header_path(board)).size !=
      static_cast<std::int64_t>(entries.size() * store::kFileEntrySize))
    return false;
  for (const char* name : kIndexFiles)
    if (file_exists(store::file_board_path(board, name))) return false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const store::FileEntry& entry = entries[i];
    const int n = static_cast<int>(i) + 1;
    auto present = [&](const char* extension) {
      return file_exists(store::file_board_path(board, store::numbered_file_name(n, extension)));
    };
    if (entry.erased != 0 || (entry.alias_board == 0 && !present("BIN")) ||
        (entry.has_comment_file && !present("TXT")))
      return false;
  }
  return true;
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

// A header file that is not there, in a board directory that is.
bool missing_in_its_directory(const store::FileBoardRecord& board, const std::string& path) {
  return store::board_directory_exists(board, false) &&
         platform::entry_kind(path) == platform::EntryKind::none;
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
  Compaction(store::FileBoardTree& boards, engine::Reporter& report, int board_number,
             platform::File& old_entries, platform::File& new_entries, platform::Transaction& run)
      : run_(run),
        report_(report),
        boards_(boards),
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
  bool fail(const Message& message) {
    report_.error(message);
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

  platform::Transaction& run_;  // every save is a part of it
  engine::Reporter& report_;
  store::FileBoardTree& boards_;
  const int b_;
  store::FileBoardRecord& board_;
  platform::File& old_entries_;
  platform::File& new_entries_;
  store::EntryHandle target_, old_identity_, new_identity_;
  store::EntryHandle list_owner_;    // names an alias list only, never holds a stream
  std::vector<int> new_numbers_{0};  // by old number; 0 for a dropped entry
  std::vector<SameBoardAlias> same_board_;
  long written_to_ = -1;  // where the last entry written ended; -1: unknown
};

bool Compaction::run() {
  const long size = old_entries_.size();
  const long n = size > 0 ? size / kEntrySize : 0;
  if (n == 0) {
    report_.notice({Code::no_files, {}});
    return false;
  }
  {
    engine::Progress progress(report_, kProgressTitle, n);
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
          report_.error({Code::body_missing, {entry.file_name.str()}});
        } else {
          if (!keep_entry(i, j, entry) || !write_entry(j, entry)) return false;
          kept = true;
        }
      }
      new_numbers_.push_back(kept ? j++ : 0);
    }
    if (!settle_same_board_aliases()) return false;
    if (!new_entries_.flush()) return fail({Code::file_header_unwritable, {}});
  }
  target_.release();
  return true;
}

// An entry that stays: its comment flag checked, its files renumbered and
// its aliases followed; i its old number, j its new one.
bool Compaction::keep_entry(int i, int j, store::FileEntry& entry) {
  if (entry.has_comment_file && !file_exists(path_of(i, "TXT"))) {
    report_.notice({Code::comment_missing, {entry.file_name.str()}});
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
  if (file_exists(to) && !platform::remove_file(to)) return fail({Code::cannot_remove, {to_name}});
  if (!platform::rename_file(from, to))
    return fail({Code::cannot_rename, {store::numbered_file_name(i, extension), to_name}});
  return true;
}

// The alias line of (b, i) in the target's alias list becomes that of (b, j).
// Neither half ends the run: the alias entry itself is right, and a list that
// cannot be rewritten only lacks a line, as the host's own lists may.
void Compaction::move_alias_line(store::EntryHandle& target, int i, int j) {
  old_identity_.set_identity(b_, i);
  new_identity_.set_identity(b_, j);
  if (file_exists(target.alias_list_path())) store::remove_alias_line(target, old_identity_, &run_);
  store::add_alias_line(target, new_identity_);
}

// An alias standing for an entry of another board, renumbered: the entry it
// stands for, one alias further when that is an alias itself, lists the alias
// under its new number.
bool Compaction::follow_alias(int i, int j, const store::FileEntry& entry) {
  if (target_.load(entry.alias_board, entry.alias_number, false) != 0)
    return fail({Code::alias_failure, {}});
  const store::FileEntry& reached = target_.entry();
  if (reached.alias_board == b_) {
    same_board_.push_back({i, j, reached.alias_number, false});
    return true;
  }
  if (reached.alias_board != 0 &&
      target_.load(reached.alias_board, reached.alias_number, false) != 0)
    return fail({Code::alias_failure, {}});
  move_alias_line(target_, i, j);
  return true;
}

// The aliases on other boards that its alias list names stand for (b, j) now.
// Aliases on this board are settled at the end.
//
// A decision of this system, kept on purpose: only an entry that
// still stands for the moved entry (b, i) is rewritten; a line of the alias
// list may be left behind and name an entry that stands for something else by
// now, and rewriting that entry would make it point at the wrong file. The
// alias lists are a hint, the entries' own alias fields the truth.
void Compaction::repoint_aliases(int i, int j) {
  auto list = store::AliasListReader::open(path_of(j, "ALS"));
  if (!list) return;
  store::EntryHandle alias(boards_);
  std::string line;
  while (list->next(line)) {
    const auto [c, m] = store::alias_line_target(boards_, line);
    if (c < 0 || c == b_) continue;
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
      return fail({Code::alias_failure, {}});
    }
    if (pending.names_target && target != pending.target) {
      if (alias.load(b_, pending.new_number, false) != 0) return fail({Code::alias_failure, {}});
      alias.entry().alias_number = static_cast<std::int16_t>(target);
      if (alias.write() != 0) return fail({Code::file_header_unwritable, {}});
    }
    if (pending.old_number != pending.new_number) {
      list_owner_.set_identity(b_, target);
      move_alias_line(list_owner_, pending.old_number, pending.new_number);
    }
  }
  return true;
}

// The entries go one after the other: while the loop over the entries runs,
// nothing else reads or writes this board's stream (aliases between its own
// entries are settled afterwards), so a seek, which would flush the stream's
// buffer for every entry, is only needed when the stream is elsewhere.
bool Compaction::write_entry(int j, const store::FileEntry& entry) {
  std::array<std::uint8_t, store::kFileEntrySize> bytes{};
  store::encode_record(entry, bytes);
  const long at = (j - 1) * kEntrySize;
  // A write the disk refused (no space) stops the run at once: the stream
  // says so as soon as it has had to pass its buffer on.
  if ((at != written_to_ && !new_entries_.seek(at)) ||
      new_entries_.write(bytes.data(), bytes.size()) != bytes.size() || new_entries_.error()) {
    written_to_ = -1;
    return fail({Code::file_header_unwritable, {}});
  }
  written_to_ = at + kEntrySize;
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
    const int c = store::alias_line_target(boards_, line).board;
    if (c < 0 || c == b_) continue;
    const std::string header = store::file_header_path(boards_[c]);
    if (journal_.planned(header)) continue;
    if (header_there(c)) journal_.keep(header, KeepAs::copy);
  }
}

}  // namespace

CompactionResult compact_file_board(store::FileBoardTree& boards, int board_number,
                                    engine::Reporter& report, RunJournal* batch) {
  store::FileBoardRecord& board = boards[board_number];
  // The home's lock keeps the other programs out, and the journal refuses to
  // begin while another process has one of the files open: the run is the
  // board directory's only writer, and works on it from one listing.
  const platform::DirectoryHold hold(store::file_board_path(board, ""));
  const std::string path = store::file_header_path(board);
  const std::string backup = store::file_board_path(board, "FHEADER.BAK");
  const std::string scratch = scratch_path_of(path);
  std::vector<store::FileEntry> entries;
  if (!read_entries(path, entries)) {
    // Missing in the board's directory: a board without entries, as on the
    // screens, whose scan creates the file empty; nothing is created here.
    if (missing_in_its_directory(board, path)) {
      report.notice({Code::no_files, {}});
      return CompactionResult::nothing;
    }
    report.error({Code::cannot_open, {store::file_board_path_shown(board, "FHEADER.DAT")}});
    return CompactionResult::refused;
  }
  if (changes_nothing(board, entries)) {
    // Shown as a run goes, and no file changes: the journal of the run
    // before, the one an undo gives back, stays.
    engine::Progress progress(report, kProgressTitle, static_cast<std::int64_t>(entries.size()));
    for (std::size_t i = 1; i <= entries.size(); ++i) progress.step(static_cast<std::int64_t>(i));
    return CompactionResult::done;
  }
  std::optional<RunJournal> own;
  RunJournal& journal = batch != nullptr ? *batch : own.emplace(platform::home_dos_directory());
  CompactionPlan(journal, boards, board_number).plan(entries);
  if (!journal.begin(store::JournalBoardKind::file, board_number,
                     store::JournalOperation::compaction)) {
    report.error({Code::journal, {journal.problem()}});
    return CompactionResult::refused;
  }
  // The header file keeps its entries as its .BAK (a second name, or a copy)
  // before anything changes; a backup that stays would not be this file.
  const bool backed_up =
      (!file_exists(backup) || platform::remove_file(backup)) &&
      platform::keep_copy(path, backup, platform::Keep::link_when_possible, &journal.transaction());
  // A run that fails part-way takes itself back.
  auto taken_back = [&] {
    const bool back = take_back_failed_run(journal, report);
    store::scan_file_entries(board);
    return back ? CompactionResult::failed : CompactionResult::failed_kept;
  };
  auto old_entries = backed_up ? platform::File::open(backup, platform::Intent::read) : nullptr;
  if (!old_entries) {
    report.error({Code::cannot_open, {backup}});
    return taken_back();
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
    report.error({Code::cannot_open, {path}});
    return taken_back();
  }
  // Header files of other boards change in place (aliases re-pointed): the
  // run's transaction makes them durable once, at its end.
  for (int b = 0; b < store::kBoardCount; ++b) boards[b].header_stream.set_commit_on_close(false);
  bool done =
      Compaction(boards, report, board_number, *old_entries, *new_entries, journal.transaction())
          .run();
  for (int b = 0; b < store::kBoardCount; ++b) boards[b].header_stream.set_commit_on_close(true);
  // A board without entries has had its notice; its run is over all the same.
  const bool finished = done || entries.empty();
  old_entries.reset();
  platform::File* written = board.header_stream.file();
  if (!finished) {
    store::close_header_file(board);
    platform::remove_file(scratch);
    return taken_back();
  }
  // Never a header file that lost bytes on the way: a stream that failed once
  // has dropped what it held, whatever a later flush says.
  const bool replaced = written->flush() && !written->error();
  store::close_header_file(board);
  if (!replaced || !platform::replace_file(scratch, path, &journal.transaction())) {
    platform::remove_file(scratch);
    report.error({Code::file_header_unwritable, {}});
    return taken_back();
  }
  // An index the host would read with the old numbers must not stay.
  for (const char* name : kIndexFiles) {
    const std::string index = store::file_board_path(board, name);
    if (done && file_exists(index) && !platform::remove_file(index)) {
      report.error({Code::cannot_remove, {name}});
      return taken_back();
    }
  }
  // A command over several boards finishes its journal after the last.
  if (batch == nullptr && !journal.finish()) {
    report.error({Code::journal, {journal.problem()}});
    return taken_back();
  }
  store::scan_file_entries(board);
  return done ? CompactionResult::done : CompactionResult::nothing;
}

namespace {

// Entry n of board c, read only; false when it is not all there.
bool read_entry_of(const store::FileBoardTree& boards, int c, int n, store::FileEntry& entry) {
  if (c < 1 || c >= store::kBoardCount || n < 1) return false;
  auto file = platform::File::open(store::file_header_path(boards[c]), platform::Intent::read);
  std::array<std::uint8_t, store::kFileEntrySize> bytes{};
  if (!file || !file->seek((n - 1) * kEntrySize) ||
      file->read(bytes.data(), bytes.size()) != bytes.size())
    return false;
  store::decode_record(bytes, entry);
  return true;
}

// The run, step by step as Compaction takes it, on the files as they are and
// the renames it would make in between.
class Forecaster {
 public:
  Forecaster(const store::FileBoardTree& boards, int b, CompactionForecast& forecast)
      : boards_(boards), b_(b), board_(boards[b]), forecast_(forecast) {}

  std::optional<Message> run(const std::vector<store::FileEntry>& entries);

 private:
  std::string path_of(int number, const char* extension) const {
    return store::file_board_path(board_, store::numbered_file_name(number, extension));
  }
  bool exists(const std::string& path) const {
    auto it = moved_.find(path);
    return it != moved_.end() ? it->second : file_exists(path);
  }
  int new_number_of(int old_number) const {
    return old_number >= 1 && old_number < static_cast<int>(new_numbers_.size())
               ? new_numbers_[old_number]
               : 0;
  }
  std::optional<Message> renumber(int i, int j, const char* extension);
  void repoint(int i, int j, const std::string& list_path);

  const store::FileBoardTree& boards_;
  const int b_;
  const store::FileBoardRecord& board_;
  CompactionForecast& forecast_;
  std::map<std::string, bool> moved_;  // paths the renames so far made present or absent
  std::vector<int> new_numbers_{0};
  std::vector<SameBoardAlias> same_board_;
  std::set<std::pair<int, int>> repointed_;
};

std::optional<Message> Forecaster::renumber(int i, int j, const char* extension) {
  const std::string from = path_of(i, extension);
  const std::string to = path_of(j, extension);
  if (!exists(from))
    return Message{
        Code::cannot_rename,
        {store::numbered_file_name(i, extension), store::numbered_file_name(j, extension)}};
  if (exists(to)) forecast_.deleted.push_back(to);
  moved_[from] = false;
  moved_[to] = true;
  forecast_.renamed.emplace_back(from, to);
  return std::nullopt;
}

void Forecaster::repoint(int i, int j, const std::string& list_path) {
  auto list = store::AliasListReader::open(list_path);
  if (!list) return;
  std::string line;
  while (list->next(line)) {
    const auto [c, m] = store::alias_line_target(boards_, line);
    if (c < 0 || c == b_) continue;
    store::FileEntry found;
    if (!read_entry_of(boards_, c, m, found)) continue;
    if (found.alias_board != b_ || found.alias_number != i) continue;
    if (!repointed_.insert({c, m}).second) continue;
    forecast_.repointed.push_back({c, m, i, j});
  }
}

std::optional<Message> Forecaster::run(const std::vector<store::FileEntry>& all) {
  if (all.empty()) return Message{Code::no_files, {}};
  int next = 1;
  for (std::size_t k = 0; k < all.size(); ++k) {
    store::FileEntry entry = all[k];
    const int i = static_cast<int>(k) + 1;
    CompactionForecast::Entry& row = forecast_.entries.emplace_back();
    row.old_number = i;
    row.file_name = entry.file_name.str();
    if (entry.erased != 0) {
      row.dropped = "erased";
    } else if (entry.alias_board == 0 && !exists(path_of(i, "BIN"))) {
      row.dropped = "body_missing";
    } else {
      row.new_number = next++;
    }
    new_numbers_.push_back(row.new_number);
    const int j = row.new_number;
    if (j == 0) continue;
    if (entry.has_comment_file && !exists(path_of(i, "TXT"))) {
      row.comment_cleared = true;
      entry.has_comment_file = 0;
    }
    if (entry.alias_board != 0) {
      if (entry.alias_board == b_) {
        same_board_.push_back({i, j, entry.alias_number, true});
      } else if (i != j) {
        store::FileEntry reached;
        if (!read_entry_of(boards_, entry.alias_board, entry.alias_number, reached))
          return Message{Code::alias_failure, {}};
        if (reached.alias_board == b_) {
          same_board_.push_back({i, j, reached.alias_number, false});
        } else {
          int c = entry.alias_board, n = entry.alias_number;
          if (reached.alias_board != 0) {
            c = reached.alias_board;
            n = reached.alias_number;
            if (!read_entry_of(boards_, c, n, reached)) return Message{Code::alias_failure, {}};
          }
          forecast_.alias_lines.push_back(
              {store::file_board_path(boards_[c], store::numbered_file_name(n, "ALS")), i, j});
        }
      }
      if (i != j && entry.has_comment_file)
        if (auto problem = renumber(i, j, "TXT")) return problem;
      continue;
    }
    if (i == j) continue;
    if (auto problem = renumber(i, j, "BIN")) return problem;
    if (entry.has_comment_file)
      if (auto problem = renumber(i, j, "TXT")) return problem;
    if (entry.has_aliases()) {
      // The list is read where it was: nothing has been renamed onto it.
      const std::string list = path_of(i, "ALS");
      if (auto problem = renumber(i, j, "ALS")) return problem;
      repoint(i, j, list);
    }
  }
  for (const SameBoardAlias& pending : same_board_) {
    const int target = new_number_of(pending.target);
    if (target == 0) {
      if (pending.old_number == pending.new_number) continue;
      return Message{Code::alias_failure, {}};
    }
    if (pending.names_target && target != pending.target)
      forecast_.repointed.push_back({b_, pending.new_number, pending.target, target});
    if (pending.old_number != pending.new_number)
      forecast_.alias_lines.push_back(
          {path_of(target, "ALS"), pending.old_number, pending.new_number});
  }
  for (const char* name : kIndexFiles) {
    const std::string path = store::file_board_path(board_, name);
    if (exists(path)) forecast_.deleted.push_back(path);
  }
  return std::nullopt;
}

}  // namespace

std::optional<engine::Message> forecast_compaction(const store::FileBoardTree& boards,
                                                   int board_number, CompactionForecast& forecast) {
  const store::FileBoardRecord& board = boards[board_number];
  std::vector<store::FileEntry> entries;
  const std::string path = store::file_header_path(board);
  if (!read_entries(path, entries)) {
    if (missing_in_its_directory(board, path)) return Message{Code::no_files, {}};
    return Message{Code::cannot_open, {store::file_board_path_shown(board, "FHEADER.DAT")}};
  }
  return Forecaster(boards, board_number, forecast).run(entries);
}

}  // namespace maint
