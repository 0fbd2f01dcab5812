// A file board: FHEADER.DAT entry by entry against the numbered files beside
// it, and the alias links in both directions: every alias entry stands for a
// live entry whose alias list names it, and every line of an alias list
// names an alias entry that stands for the list's entry. Lines are read as
// the compaction reads them when it re-points aliases.
#include <algorithm>
#include <set>

#include "maint/engine/check_parts.h"
#include "platform/ascii.h"
#include "platform/directory_names.h"
#include "store/board_directory.h"
#include "store/file_board_store.h"
#include "store/format.h"

namespace maint::engine::check_parts {

namespace {

// Checks one file board per call of check_file_board and appends what it meets to the caller's
// findings. FileBoardEntries is a cache handed in by the caller: it reads a board's entries and
// alias lists on first request and keeps them, so links between boards do not read the same header
// twice. After the directory check come the header size, the live entries with their alias links,
// then the directory listing matched back against the entries, and last the index files. The two
// alias helpers each follow one direction of a link.
constexpr long kEntrySize = static_cast<long>(store::kFileEntrySize);
constexpr int kHighestEntry = 9999;  // the four digits of the numbered files
constexpr int kMostEntries = 32767;  // entry numbers are 16-bit
const char* const kIndexFiles[] = {"FILENAME.FDR", "ID.FDR", "COMMENT.FDR"};

// Serves comparison only; findings carry the name as the directory listing gave it.
std::string upper(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = platform::ascii_upper(c);
  return folded;
}

// "FILEnnnn.EXT" with four digits: n and the extension; n -1 for other names.
int numbered_file(std::string_view upper_name, std::string& extension) {
  // The length test comes first because it makes index 8 and the four digit positions valid.
  // "FILE0012.TXT" gives 12 and "TXT"; "FILE0000.BIN" gives 0, which callers must still rule out
  // as an entry number.
  if (upper_name.size() != 12 || upper_name.substr(0, 4) != "FILE" || upper_name[8] != '.')
    return -1;
  int number = 0;
  for (std::size_t i = 4; i < 8; ++i) {
    if (!platform::is_ascii_digit(upper_name[i])) return -1;
    number = number * 10 + (upper_name[i] - '0');
  }
  extension = std::string(upper_name.substr(9));
  return number;
}

// Holds references only, so it must not outlive the check of one board. A number of -1 marks a
// finding that belongs to no single entry.
struct FileBoardCheck {
  FileBoardEntries& boards;
  const store::FileBoardRecord& board;
  std::vector<Finding>& findings;

  void add(FindingKind kind, int number, std::string file, const char* field, std::string found,
           std::string expected) {
    findings.push_back(make_finding(kind, Area::file_board, &board, number, std::move(file), field,
                                    std::move(found), std::move(expected)));
  }
};

std::string entry_name(int board, int number) {
  return number_text(board) + ":" + number_text(number);
}

void check_alias_entry(FileBoardCheck& c, int number, const store::FileEntry& entry) {
  const int target_board = entry.alias_board;
  const int target_number = entry.alias_number;
  const store::FileBoardTree& tree = c.boards.tree();
  // Board 0 and numbers outside the board range are refused before the tree is indexed with them;
  // a tree place holds no entries to point at.
  const std::vector<store::FileEntry>* targets =
      target_board > 0 && store::is_board_number(target_board) && !tree[target_board].is_tree
          ? c.boards.entries(target_board)
          : nullptr;
  const bool exists =
      targets && target_number >= 1 && target_number <= static_cast<int>(targets->size());
  // Entry numbers start at 1 and the vector at 0, so entry 1 is element 0.
  const store::FileEntry* target =
      exists ? &(*targets)[static_cast<std::size_t>(target_number - 1)] : nullptr;
  // An alias of an alias counts as a missing target, just like an erased one.
  if (!target || target->erased != 0 || target->alias_board != 0) {
    c.add(FindingKind::alias_target, number, "", "alias_board",
          entry_name(target_board, target_number), "");
    return;
  }
  // The line the list would need, shown in the finding as the expected value. Matching does not
  // compare this text but the board and number parsed from each line, so differences in spacing do
  // not matter.
  const std::string line = store::format("%-8s %-4d", c.board.label.str().c_str(), number);
  const auto& lines = c.boards.alias_lines(target_board, target_number);
  bool listed = false;
  // A list file on disk counts only when the target's own flag says it has one; otherwise the
  // alias is reported as unlisted.
  if (target->has_aliases() && lines)
    for (const std::string& l : *lines) {
      const store::AliasLineTarget named = store::alias_line_target(tree, l);
      listed |= named.board == c.board.number && named.number == number;
    }
  if (!listed)
    c.add(FindingKind::alias_unlisted, number, "", "alias_board",
          entry_name(target_board, target_number), line);
}

void check_alias_list(FileBoardCheck& c, int number) {
  const std::string list = store::numbered_file_name(number, "ALS");
  const auto& lines = c.boards.alias_lines(c.board.number, number);
  if (!lines) {
    c.add(FindingKind::alias_list_missing, number, list, "entry_flags", "", "");
    return;
  }
  const store::FileBoardTree& tree = c.boards.tree();
  for (std::size_t k = 0; k < lines->size(); ++k) {
    const std::string& line = (*lines)[k];
    const auto [alias_board, alias_number] = store::alias_line_target(tree, line);
    const std::vector<store::FileEntry>* entries =
        alias_board >= 0 ? c.boards.entries(alias_board) : nullptr;
    // The order of the tests matters: the null and range checks guard the two element accesses. A
    // line that names no usable board or number ends up here as false and is reported with its own
    // text.
    const bool stands_for_this =
        entries && alias_number >= 1 && alias_number <= static_cast<int>(entries->size()) &&
        (*entries)[static_cast<std::size_t>(alias_number - 1)].alias_board == c.board.number &&
        (*entries)[static_cast<std::size_t>(alias_number - 1)].alias_number == number;
    if (!stands_for_this)
      c.add(FindingKind::alias_line, number, list, "", line, entry_name(c.board.number, number));
  }
}

}  // namespace

const std::vector<store::FileEntry>* FileBoardEntries::entries(int b) {
  if (!store::is_board_number(b)) return nullptr;
  Board& board = boards_[static_cast<std::size_t>(b)];
  // The flag is set before the file is opened, so a board that fails to open is not tried again.
  // The returned pointer stays valid for the life of this object, since a board is filled once and
  // the array never moves.
  if (!board.read) {
    board.read = true;
    const store::FileBoardRecord& record = tree_[b];
    auto file = b == 0 || record.is_tree
                    ? nullptr
                    : platform::File::open(store::file_header_path(record), platform::Intent::read);
    if (file) {
      board.size = file->size();
      // Rounds down to whole entries and caps the count: a trailing fragment is left out here,
      // while the stored size keeps it for the remainder test.
      const long count = std::min(std::max(board.size, 0L) / kEntrySize, long{kMostEntries});
      std::vector<store::FileEntry> entries;
      std::array<std::uint8_t, store::kFileEntrySize> bytes{};
      // An entry is appended only after a full read, so a short read ends the list with the
      // entries before it intact. An empty file gives an empty list, not null.
      for (long n = 0; n < count && file->read(bytes.data(), bytes.size()) == bytes.size(); ++n)
        store::decode_record(bytes, entries.emplace_back());
      board.entries = std::move(entries);
    }
  }
  return board.entries ? &*board.entries : nullptr;
}

long FileBoardEntries::header_size(int b) {
  // Called for its side effect: the size is known only once the board has been read.
  entries(b);
  return store::is_board_number(b) ? boards_[static_cast<std::size_t>(b)].size : -1;
}

const std::optional<std::vector<std::string>>& FileBoardEntries::alias_lines(int b, int number) {
  // A failed read is remembered too, as an empty optional. References into a std::map survive
  // later insertions, so callers may hold one while other lists are loaded.
  auto [at, inserted] = alias_lists_.try_emplace({b, number});
  if (inserted && store::is_board_number(b)) {
    const std::string path =
        store::file_board_path(tree_[b], store::numbered_file_name(number, "ALS"));
    if (auto reader = path.empty() ? nullptr : store::AliasListReader::open(path)) {
      std::vector<std::string> lines;
      for (std::string line; reader->next(line);) lines.push_back(line);
      at->second = std::move(lines);
    }
  }
  return at->second;
}

void check_file_board(FileBoardEntries& boards, int b, std::vector<Finding>& findings) {
  const store::FileBoardRecord& board = boards.tree()[b];
  if (!check_board_directory(board, store::BoardKind::file, findings)) return;
  FileBoardCheck c{boards, board, findings};
  const std::string directory = board_directory_path(board, store::BoardKind::file);
  const std::vector<store::FileEntry> none;
  // Both branches are lvalues of the same type, so this binds without copying; the empty vector
  // lets the rest run when there is no header file.
  const std::vector<store::FileEntry>& entries = boards.entries(b) ? *boards.entries(b) : none;
  const long size = boards.header_size(b);
  // A missing file (-1) and an empty one (0) are both accepted.
  if (size > 0 && size % kEntrySize != 0)
    c.add(FindingKind::header_size, -1, store::kFileHeaderFile, "", number_text(size), "");
  const int count = static_cast<int>(entries.size());
  // One finding covers the whole excess, placed on entry 10000. With 12000 entries it reads found
  // 12000, expected 1-9999, and the entry loop below stops at 9999.
  if (count > kHighestEntry)
    c.add(FindingKind::entry_number, kHighestEntry + 1, store::kFileHeaderFile, "",
          number_text(count), "1-" + number_text(kHighestEntry));

  std::vector<std::string> names;
  platform::list_file_names(directory, names);
  std::set<std::string> present;
  // Folded once here, so the lookups by generated name do not depend on the case used on disk.
  for (const std::string& name : names) present.insert(upper(name));
  auto has = [&](int number, const char* extension) {
    return present.count(store::numbered_file_name(number, extension)) != 0;
  };

  for (int n = 1; n <= std::min(count, kHighestEntry); ++n) {
    const store::FileEntry& entry = entries[static_cast<std::size_t>(n - 1)];
    if (entry.erased != 0) continue;
    const std::string file_name = entry.file_name.str();
    // An alias has no body of its own, but its comment file is still required when its flag is
    // set.
    if (entry.alias_board == 0 && !has(n, "BIN"))
      c.add(FindingKind::body_missing, n, store::numbered_file_name(n, "BIN"), "", file_name, "");
    if (entry.has_comment_file && !has(n, "TXT"))
      c.add(FindingKind::comment_missing, n, store::numbered_file_name(n, "TXT"),
            "has_comment_file", file_name, "");
    if (entry.alias_board != 0) check_alias_entry(c, n, entry);
    if (entry.has_aliases()) check_alias_list(c, n);
  }

  // Numbered files that no live entry owns, and scratch copies of alias lists
  // that a rewrite left behind.
  for (const std::string& name : names) {
    std::string extension;
    const int n = numbered_file(upper(name), extension);
    if (n < 0) continue;
    bool owned = false;
    // A "$$$" file is never owned, even beside a live entry, and number 0 or one past the last
    // entry has no owner. With 5 entries, FILE0006.BIN is left over.
    if (n >= 1 && n <= count && extension != "$$$") {
      const store::FileEntry& entry = entries[static_cast<std::size_t>(n - 1)];
      // Files of an erased entry count as owned and are not reported. For a live entry each
      // extension needs its reason, so a BIN beside an alias is left over.
      owned = entry.erased != 0 || (extension == "BIN" && entry.alias_board == 0) ||
              (extension == "TXT" && entry.has_comment_file) ||
              (extension == "ALS" && entry.has_aliases());
    }
    if (extension != "BIN" && extension != "TXT" && extension != "ALS" && extension != "$$$")
      continue;
    if (!owned) c.add(FindingKind::leftover_file, n, name, "", "", "");
  }

  for (const char* index : kIndexFiles) {
    const std::string path = store::file_board_path(board, index);
    // The modification time tells whether the file exists: an absent index is no finding, only one
    // that is there and will not open.
    if (platform::modification_time(path) && !platform::File::open(path, platform::Intent::read))
      c.add(FindingKind::index_file, -1, index, "", "", "");
  }
}

}  // namespace maint::engine::check_parts
