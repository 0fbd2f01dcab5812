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

}  // namespace

const std::vector<store::FileEntry>& KnownEntries::of(const store::FileBoardTree& boards,
                                                      int board) {
  auto [known, fresh] = boards_.try_emplace(board);
  if (fresh && !read_entries(store::file_header_path(boards[board]), known->second))
    known->second.clear();
  return known->second;
}

void KnownEntries::repoint(int board, int number, int to) {
  auto known = boards_.find(board);
  if (known == boards_.end() || number < 1 ||
      static_cast<std::size_t>(number) > known->second.size())
    return;
  known->second[static_cast<std::size_t>(number) - 1].alias_number = static_cast<std::int16_t>(to);
}

namespace {

// An alias entry of this board that stands for an entry of this board, or
// reaches one through the entry it stands for: settled after the last entry.
struct SameBoardAlias {
  int old_number;
  int new_number;
  int target;         // the old number of the entry it stands for
  bool names_target;  // its own alias_number names the target
};

using Step = CompactionStep;
using Kind = CompactionStep::Kind;

// The run, step by step, on the files as they are, with what the steps before
// have done to them: the renames so far, and the alias entries of other
// boards re-pointed so far (a later step reads them as the run would).
class Planner {
 public:
  Planner(const store::FileBoardTree& boards, int b, CompactionPlan& plan, KnownEntries* known)
      : boards_(boards), b_(b), board_(boards[b]), plan_(plan), known_(known ? *known : own_) {}

  void plan(const std::vector<store::FileEntry>& entries);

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
  // Entry n of board c as the run would read it: each other board's header
  // file is read once.
  bool read_entry(int c, int n, store::FileEntry& entry) {
    if (c < 1 || c >= store::kBoardCount || n < 1) return false;
    const std::vector<store::FileEntry>& board = known_.of(boards_, c);
    if (static_cast<std::size_t>(n) > board.size()) return false;
    entry = board[static_cast<std::size_t>(n) - 1];
    auto it = repointed_.find({c, n});
    if (it != repointed_.end()) entry.alias_number = static_cast<std::int16_t>(it->second);
    return true;
  }
  Step& add(Kind kind) {
    Step& step = plan_.steps.emplace_back();
    step.kind = kind;
    return step;
  }
  bool stop(Message problem) {
    add(Kind::stop).problem = problem;
    plan_.problem = std::move(problem);
    return false;
  }
  bool entry(int i, store::FileEntry entry);
  bool alias(int i, int j, const store::FileEntry& entry);
  bool renumber(int i, int j, const char* extension);
  void alias_line(int c, int n, int i, int j);
  void repoint(int i, int j, const std::string& list_path);
  bool settle();

  const store::FileBoardTree& boards_;
  const int b_;
  const store::FileBoardRecord& board_;
  CompactionPlan& plan_;
  std::map<std::string, bool> moved_;             // paths the renames so far made present or absent
  std::map<std::pair<int, int>, int> repointed_;  // (board, number) -> its new alias number
  KnownEntries own_;
  KnownEntries& known_;  // the other boards' header files read so far
  std::vector<int> new_numbers_{0};
  int kept_ = 0;  // entries kept so far: the last new number
  std::vector<SameBoardAlias> same_board_;
};

void Planner::plan(const std::vector<store::FileEntry>& entries) {
  plan_.board = b_;
  if (entries.empty()) {
    plan_.no_entries = true;
    return;
  }
  for (std::size_t k = 0; k < entries.size(); ++k)
    if (!entry(static_cast<int>(k) + 1, entries[k])) return;
  if (!settle()) return;
  for (const char* name : kIndexFiles) {
    const std::string path = store::file_board_path(board_, name);
    if (exists(path)) plan_.index_files.push_back(path);
  }
}

// An entry i in the old order: dropped, or kept as the next number with its
// files renumbered and its aliases followed.
bool Planner::entry(int i, store::FileEntry entry) {
  add(Kind::entry).from = i;
  CompactionForecast::Entry& row = plan_.entries.emplace_back();
  row.old_number = i;
  row.file_name = entry.file_name.str();
  if (entry.erased != 0) {
    row.dropped = "erased";
  } else if (entry.alias_board == 0 && !exists(path_of(i, "BIN"))) {
    row.dropped = "body_missing";
    add(Kind::body_missing).path = row.file_name;
  } else {
    row.new_number = ++kept_;
  }
  new_numbers_.push_back(row.new_number);
  const int j = row.new_number;
  if (j == 0) return true;
  if (entry.has_comment_file && !exists(path_of(i, "TXT"))) {
    row.comment_cleared = true;
    entry.has_comment_file = 0;
    add(Kind::comment_missing).path = row.file_name;
  }
  if (entry.alias_board != 0) {
    if (!alias(i, j, entry)) return false;
    // An alias's comment text follows it like any other entry's.
    if (i != j && entry.has_comment_file && !renumber(i, j, "TXT")) return false;
  } else if (i != j) {
    if (!renumber(i, j, "BIN")) return false;
    if (entry.has_comment_file && !renumber(i, j, "TXT")) return false;
    if (entry.has_aliases()) {
      // The list is read where it was: nothing has been renamed onto it.
      const std::string list = path_of(i, "ALS");
      if (!renumber(i, j, "ALS")) return false;
      repoint(i, j, list);
    }
  }
  Step& written = add(Kind::write_entry);
  written.to = j;
  written.record = entry;
  return true;
}

// An alias standing for an entry of another board, renumbered: the entry it
// stands for, one alias further when that is an alias itself, lists the alias
// under its new number. Aliases between entries of this board are settled
// after the last entry.
bool Planner::alias(int i, int j, const store::FileEntry& entry) {
  if (entry.alias_board == b_) {
    same_board_.push_back({i, j, entry.alias_number, true});
    return true;
  }
  if (i == j) return true;
  int c = entry.alias_board, n = entry.alias_number;
  store::FileEntry reached;
  if (!read_entry(c, n, reached)) return stop({Code::alias_failure, {}});
  if (reached.alias_board == b_) {
    same_board_.push_back({i, j, reached.alias_number, false});
    return true;
  }
  if (reached.alias_board != 0) {
    c = reached.alias_board;
    n = reached.alias_number;
    if (!read_entry(c, n, reached)) return stop({Code::alias_failure, {}});
  }
  alias_line(c, n, i, j);
  return true;
}

// "FILE%04d.<extension>" from number i to number j.
bool Planner::renumber(int i, int j, const char* extension) {
  const std::string from = path_of(i, extension);
  const std::string to = path_of(j, extension);
  if (!exists(from))
    return stop(
        {Code::cannot_rename,
         {store::numbered_file_name(i, extension), store::numbered_file_name(j, extension)}});
  Step& rename = add(Kind::rename);
  rename.path = from;
  rename.other = to;
  rename.from = i;
  rename.to = j;
  rename.extension = extension;
  rename.removes_target = exists(to);
  moved_[from] = false;
  moved_[to] = true;
  return true;
}

void Planner::alias_line(int c, int n, int i, int j) {
  Step& line = add(Kind::alias_line);
  line.board = c;
  line.number = n;
  line.path = store::file_board_path(boards_[c], store::numbered_file_name(n, "ALS"));
  line.from = i;
  line.to = j;
}

// The aliases on other boards that the entry's alias list names stand for
// (b, j) now.
//
// A decision of this system, kept on purpose: only an entry that
// still stands for the moved entry (b, i) is rewritten; a line of the alias
// list may be left behind and name an entry that stands for something else by
// now, and rewriting that entry would make it point at the wrong file. The
// alias lists are a hint, the entries' own alias fields the truth.
void Planner::repoint(int i, int j, const std::string& list_path) {
  auto list = store::AliasListReader::open(list_path);
  if (!list) return;
  std::string line;
  while (list->next(line)) {
    const auto [c, m] = store::alias_line_target(boards_, line);
    if (c < 0 || c == b_) continue;
    store::FileEntry found;
    if (!read_entry(c, m, found)) continue;
    if (found.alias_board != b_ || found.alias_number != i) continue;
    Step& repointed = add(Kind::repoint);
    repointed.board = c;
    repointed.number = m;
    repointed.from = i;
    repointed.to = j;
    repointed_[{c, m}] = j;
  }
}

// Every alias between entries of this board, in the old order, once all
// entries are written: the alias names its target's new number, and the
// target's alias list names the alias's new number. An alias that keeps its
// number needs nothing of its target, so a target that was dropped leaves it
// as it is; only one that moves must find its target.
bool Planner::settle() {
  for (const SameBoardAlias& pending : same_board_) {
    const int target = new_number_of(pending.target);
    if (target == 0) {
      if (pending.old_number == pending.new_number) continue;
      return stop({Code::alias_failure, {}});
    }
    if (pending.names_target && target != pending.target) {
      Step& settled = add(Kind::settle);
      settled.number = pending.new_number;
      settled.from = pending.target;
      settled.to = target;
    }
    if (pending.old_number != pending.new_number)
      alias_line(b_, target, pending.old_number, pending.new_number);
  }
  return true;
}

// The steps of a plan on the files: the new header file is written through
// the board's shared stream, so that the entry handles that read this board
// see what the run has written.
class Executor {
 public:
  Executor(store::FileBoardTree& boards, engine::Reporter& report, const CompactionPlan& plan,
           platform::File& new_entries, platform::Transaction& run)
      : run_(run),
        report_(report),
        boards_(boards),
        b_(plan.board),
        plan_(plan),
        new_entries_(new_entries),
        list_owner_(boards_),
        old_identity_(boards_),
        new_identity_(boards_) {}

  bool run();
  // The boards where a re-pointing could not be written.
  const std::set<int>& not_repointed() const { return not_repointed_; }

 private:
  bool fail(const Message& message) {
    report_.error(message);
    return false;
  }
  bool apply(const Step& step);
  bool rename(const Step& step);
  void move_alias_line(const Step& step);
  void repoint(const Step& step);
  bool settle(const Step& step);
  bool write_entry(int j, const store::FileEntry& entry);
  void write_alias_lists();

  // An alias list as the run's moves of its lines have left it so far: each
  // list is read once and written once, after the last step.
  struct AliasList {
    bool present = false;    // the file is there (or the run's first move made it)
    bool rewritten = false;  // a move took a line out: the list is written whole
    bool direct = false;     // there but unreadable: each move works on the file
    std::vector<std::string> lines;
  };

  platform::Transaction& run_;  // every save is a part of it
  engine::Reporter& report_;
  store::FileBoardTree& boards_;
  const int b_;
  const CompactionPlan& plan_;
  platform::File& new_entries_;
  std::unique_ptr<engine::Progress> progress_;
  store::EntryHandle list_owner_;  // names an alias list only, never holds a stream
  store::EntryHandle old_identity_, new_identity_;
  long written_to_ = -1;  // where the last entry written ended; -1: unknown
  std::map<std::string, AliasList> alias_lists_;
  std::set<int> not_repointed_;
};

bool Executor::run() {
  if (plan_.no_entries) {
    report_.notice({Code::no_files, {}});
    return false;
  }
  progress_ = std::make_unique<engine::Progress>(report_, kProgressTitle,
                                                 static_cast<std::int64_t>(plan_.entries.size()));
  bool applied = true;
  for (const Step& step : plan_.steps)
    if (!(applied = apply(step))) break;
  write_alias_lists();
  if (!applied) return false;
  if (!new_entries_.flush()) return fail({Code::file_header_unwritable, {}});
  progress_.reset();
  return true;
}

bool Executor::apply(const Step& step) {
  switch (step.kind) {
    case Kind::entry:
      progress_->step(step.from);
      return true;
    case Kind::body_missing:
      report_.error({Code::body_missing, {step.path}});
      return true;
    case Kind::comment_missing:
      report_.notice({Code::comment_missing, {step.path}});
      return true;
    case Kind::rename:
      return rename(step);
    case Kind::alias_line:
      move_alias_line(step);
      return true;
    case Kind::repoint:
      repoint(step);
      return true;
    case Kind::write_entry:
      return write_entry(step.to, step.record);
    case Kind::settle:
      return settle(step);
    case Kind::stop:
      return fail(step.problem);
  }
  return false;
}

// A file of the new number left behind by an erased or dropped entry is
// deleted first. Where the plan found none, the rename is tried first: it
// fails when such a file is there after all (renames never replace).
bool Executor::rename(const Step& step) {
  if (!step.removes_target && platform::rename_file(step.path, step.other)) return true;
  const std::string to_name = store::numbered_file_name(step.to, step.extension);
  if (file_exists(step.other) && !platform::remove_file(step.other))
    return fail({Code::cannot_remove, {to_name}});
  if (!platform::rename_file(step.path, step.other))
    return fail(
        {Code::cannot_rename, {store::numbered_file_name(step.from, step.extension), to_name}});
  return true;
}

// Neither half ends the run: the alias entry itself is right, and a list that
// cannot be rewritten only lacks a line, as the host's own lists may.
// The alias lists are the run's own while it runs, and nothing the run does
// reads one: a line moved is a change of the list in memory.
void Executor::move_alias_line(const Step& step) {
  list_owner_.set_identity(step.board, step.number);
  old_identity_.set_identity(b_, step.from);
  new_identity_.set_identity(b_, step.to);
  auto [it, fresh] = alias_lists_.try_emplace(step.path);
  AliasList& list = it->second;
  if (fresh) {
    list.present = file_exists(step.path);
    list.direct = list.present && !store::read_alias_list(step.path, list.lines);
  }
  if (list.direct) {
    store::remove_alias_line(list_owner_, old_identity_, &run_);
    store::add_alias_line(list_owner_, new_identity_);
    return;
  }
  if (list.present) {
    std::erase(list.lines, old_identity_.alias_line());
    list.rewritten = true;
  }
  list.lines.push_back(new_identity_.alias_line());
  list.present = true;
}

// Each list as its moves left it: one taken a line out of is rewritten
// whole, one that was not there gets its lines appended, as the moves one
// by one would have left it.
void Executor::write_alias_lists() {
  for (const auto& [path, list] : alias_lists_) {
    if (list.direct) continue;
    if (list.rewritten) {
      // A list that cannot be rewritten stays as it was; the journal keeps
      // it, so its lines need no scratch copy beside it.
      if (store::write_alias_list(path, list.lines, &run_) != 0)
        platform::remove_file(scratch_path_of(path));
      continue;
    }
    auto file = platform::File::open(path, platform::Intent::append);
    if (!file) continue;
    for (const std::string& line : list.lines) {
      const std::string ended = line + "\r\n";
      if (file->write(ended.data(), ended.size()) != ended.size()) break;
    }
    file->close();
  }
  alias_lists_.clear();
}

void Executor::repoint(const Step& step) {
  store::EntryHandle alias(boards_);
  if (alias.load(step.board, step.number, false) == 0) {
    alias.entry().alias_number = static_cast<std::int16_t>(step.to);
    if (alias.write() == 0) return;
  }
  not_repointed_.insert(step.board);
}

bool Executor::settle(const Step& step) {
  store::EntryHandle alias(boards_);
  if (alias.load(b_, step.number, false) != 0) return fail({Code::alias_failure, {}});
  alias.entry().alias_number = static_cast<std::int16_t>(step.to);
  if (alias.write() != 0) return fail({Code::file_header_unwritable, {}});
  return true;
}

// The entries go one after the other: while they are written, nothing else
// reads or writes this board's stream (aliases between its own entries are
// settled afterwards), so a seek, which would flush the stream's buffer for
// every entry, is only needed when the stream is elsewhere.
bool Executor::write_entry(int j, const store::FileEntry& entry) {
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

// Whether the plan leaves every file as it is: every entry kept at its own
// number (so nothing is renamed, re-pointed or moved in an alias list), no
// comment flag that names a missing text, no part of a record after the last
// whole one (`header_size`), and no index file to delete.
bool changes_nothing(const CompactionPlan& plan, std::int64_t header_size) {
  if (plan.no_entries || plan.problem || !plan.index_files.empty() ||
      header_size != static_cast<std::int64_t>(plan.entries.size() * store::kFileEntrySize))
    return false;
  return std::all_of(plan.entries.begin(), plan.entries.end(), [](const auto& entry) {
    return entry.new_number == entry.old_number && !entry.comment_cleared;
  });
}

// Whether the run's moves of a list's lines can read it: otherwise they work
// on the file itself.
bool readable_or_missing(const std::string& path) {
  return platform::File::open(path, platform::Intent::read) != nullptr || !file_exists(path);
}

// The files the plan changes, for the journal: first every file whose bytes
// are kept (or that is not there yet), then the renames in the order of the
// run, so that undoing them last to first finds each file where the later
// steps left it.
void plan_journal(RunJournal& journal, const store::FileBoardTree& boards,
                  const CompactionPlan& plan) {
  // What this board's run keeps. A file that an earlier board of the same
  // command planned is kept again, as this run finds it: undoing the command
  // from its last board back must give each board's files back as that
  // board's run found them (a list that an earlier board renamed and this one
  // rewrites, say).
  std::set<std::string> planned;
  auto keep = [&](const std::string& path, KeepAs how) {
    if (!planned.insert(path).second) return;
    journal.keep(path, how);
  };
  const store::FileBoardRecord& board = boards[plan.board];
  const std::string header = store::file_header_path(board);
  keep(store::file_board_path(board, "FHEADER.BAK"), KeepAs::link);
  // Replaced whole, never renamed: an earlier board of the command that
  // re-pointed its entries has kept it already.
  if (planned.insert(header).second) journal.keep_once(header, KeepAs::link);
  journal.absent(scratch_path_of(header));
  for (const char* name : kIndexFiles) keep(store::file_board_path(board, name), KeepAs::link);
  // An alias list that is there is rewritten whole as a new file, so its
  // old file is kept as a second name, with the scratch file of its rewrite;
  // one renamed onto by the run is kept where it was too. One that cannot be
  // read is kept as a copy, which refuses the run as before: its moves would
  // work on the file itself.
  std::map<std::string, std::string> renamed_from;
  auto keep_list = [&](const std::string& path) {
    if (planned.contains(path)) return;
    keep(path, readable_or_missing(path) ? KeepAs::link : KeepAs::copy);
    journal.absent(scratch_path_of(path));
  };
  std::vector<std::pair<std::string, std::string>> renames;
  std::set<std::string> moved_on;  // the sources of the renames so far
  std::set<std::string> lists_written;
  for (const Step& step : plan.steps)
    if (step.kind == Kind::alias_line) lists_written.insert(step.path);
  for (const Step& step : plan.steps) {
    switch (step.kind) {
      case Kind::rename:
        // A file left behind at the new number is removed by the run; one
        // that an earlier rename moves on is not there any more, and that
        // rename keeps it.
        if (!planned.contains(step.other) && !moved_on.contains(step.other)) {
          if (lists_written.contains(step.other)) {
            keep(step.other, KeepAs::link);
          } else {
            planned.insert(step.other);
            journal.keep_rename_target(step.other);
          }
        }
        moved_on.insert(step.path);
        renamed_from[step.other] = step.path;
        renames.emplace_back(step.path, step.other);
        break;
      case Kind::alias_line:
        if (auto it = renamed_from.find(step.path); it != renamed_from.end()) keep_list(it->second);
        keep_list(step.path);
        break;
      case Kind::repoint:
        // Written in place, and never renamed: the command's undo gives it
        // back from the copy kept when the command first planned it.
        if (const std::string other = store::file_header_path(boards[step.board]);
            planned.insert(other).second)
          journal.keep_once(other, KeepAs::copy);
        break;
      default:
        break;
    }
  }
  for (const auto& [from, to] : renames) journal.rename(from, to);
}

// What a run did to the header files: its own board's is new, and the
// entries of the other boards it re-pointed stand for their new numbers (a
// board where one could not be written is read again).
void remember_run(KnownEntries& known, const CompactionPlan& plan,
                  const std::set<int>& not_repointed) {
  known.forget(plan.board);
  for (const Step& step : plan.steps)
    if (step.kind == Kind::repoint) known.repoint(step.board, step.number, step.to);
  for (int board : not_repointed) known.forget(board);
}

// The boards other than the plan's own whose files its steps change.
std::set<int> other_boards_changed(const CompactionPlan& plan) {
  std::set<int> boards;
  for (const Step& step : plan.steps)
    if ((step.kind == Kind::alias_line || step.kind == Kind::repoint) && step.board != plan.board)
      boards.insert(step.board);
  return boards;
}

}  // namespace

CompactionResult compact_file_board(store::FileBoardTree& boards, int board_number,
                                    engine::Reporter& report, RunJournal* batch,
                                    KnownEntries* known) {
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
  // Everything the run does, found before it begins: the journal keeps the
  // files its steps change, and the run takes exactly its steps.
  CompactionPlan plan;
  Planner(boards, board_number, plan, known).plan(entries);
  if (changes_nothing(plan, platform::file_state(path).size)) {
    // Shown as a run goes, and no file changes: the journal of the run
    // before, the one an undo gives back, stays.
    engine::Progress progress(report, kProgressTitle, static_cast<std::int64_t>(entries.size()));
    for (std::size_t i = 1; i <= entries.size(); ++i) progress.step(static_cast<std::int64_t>(i));
    return CompactionResult::done;
  }
  // The other boards whose alias lists and entries the run changes are the
  // run's own as well: each directory is read once, not at every name that
  // is looked for in it and is not there.
  std::vector<std::unique_ptr<platform::DirectoryHold>> other_holds;
  for (int c : other_boards_changed(plan))
    other_holds.push_back(
        std::make_unique<platform::DirectoryHold>(store::file_board_path(boards[c], "")));
  std::optional<RunJournal> own;
  RunJournal& journal = batch != nullptr ? *batch : own.emplace(platform::home_dos_directory());
  plan_journal(journal, boards, plan);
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
    if (known != nullptr) *known = KnownEntries{};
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
  Executor executor(boards, report, plan, *new_entries, journal.transaction());
  bool done = executor.run();
  if (known != nullptr && done) remember_run(*known, plan, executor.not_repointed());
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

std::optional<engine::Message> plan_compaction(const store::FileBoardTree& boards, int board_number,
                                               CompactionPlan& plan, KnownEntries* known) {
  const store::FileBoardRecord& board = boards[board_number];
  std::vector<store::FileEntry> entries;
  const std::string path = store::file_header_path(board);
  if (!read_entries(path, entries)) {
    if (missing_in_its_directory(board, path)) {
      plan.board = board_number;
      plan.no_entries = true;
      return std::nullopt;
    }
    return Message{Code::cannot_open, {store::file_board_path_shown(board, "FHEADER.DAT")}};
  }
  Planner(boards, board_number, plan, known).plan(entries);
  return std::nullopt;
}

CompactionForecast forecast_of(const CompactionPlan& plan) {
  CompactionForecast forecast;
  forecast.entries = plan.entries;
  for (const Step& step : plan.steps) {
    switch (step.kind) {
      case Kind::rename:
        if (step.removes_target) forecast.deleted.push_back(step.other);
        forecast.renamed.emplace_back(step.path, step.other);
        break;
      case Kind::alias_line:
        forecast.alias_lines.push_back({step.path, step.from, step.to});
        break;
      case Kind::repoint:
        forecast.repointed.push_back({step.board, step.number, step.from, step.to});
        break;
      case Kind::settle:
        forecast.repointed.push_back({plan.board, step.number, step.from, step.to});
        break;
      default:
        break;
    }
  }
  forecast.deleted.insert(forecast.deleted.end(), plan.index_files.begin(), plan.index_files.end());
  return forecast;
}

std::optional<engine::Message> forecast_compaction(const store::FileBoardTree& boards,
                                                   int board_number, CompactionForecast& forecast,
                                                   KnownEntries* known) {
  CompactionPlan plan;
  if (auto problem = plan_compaction(boards, board_number, plan, known)) return problem;
  if (plan.no_entries) return Message{Code::no_files, {}};
  forecast = forecast_of(plan);
  return plan.problem;
}

}  // namespace maint
