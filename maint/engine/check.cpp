// The integrity check: the home's board trees first (without them no board
// can be found), then every board in scope, then ID.DAT against the message
// counts just found.
#include "maint/engine/check.h"

#include <algorithm>
#include <memory>

#include "maint/engine/check_parts.h"
#include "platform/ascii.h"
#include "platform/directory_names.h"
#include "platform/file.h"
#include "store/board_directory.h"
#include "store/path_join.h"

namespace maint::engine {

namespace check_parts {

// A null board leaves the finding's board at -1 and its label empty, for findings that belong to
// no single place.
Finding make_finding(FindingKind kind, Area area, const store::BoardRecord* board, int record,
                     std::string file, std::string field, std::string found, std::string expected) {
  Finding finding;
  finding.kind = kind;
  finding.area = area;
  if (board) {
    finding.board = board->number;
    finding.label = board->label.str();
  }
  finding.record = record;
  finding.file = std::move(file);
  finding.field = std::move(field);
  finding.found = std::move(found);
  finding.expected = std::move(expected);
  return finding;
}

std::string number_text(long long value) {
  return std::to_string(value);
}

// Returns nullopt for an empty path or a file that does not open, but an empty string for a file
// of no bytes, so callers can tell the two apart.
std::optional<std::string> read_whole_file(const std::string& dos_path) {
  auto file = dos_path.empty() ? nullptr : platform::File::open(dos_path, platform::Intent::read);
  if (!file) return std::nullopt;
  std::string bytes;
  char block[16384];
  for (;;) {
    std::size_t got = file->read(block, sizeof block);
    bytes.append(block, got);
    // A short block marks the end. A file of exactly 16384 bytes therefore takes a second read,
    // which adds nothing.
    if (got < sizeof block) break;
  }
  return bytes;
}

}  // namespace check_parts

namespace {

using namespace check_parts;

// The whole tree read for reading only: nothing is created, no header file
// scanned. False when the record file cannot be opened at all.
bool load_tree(store::BoardTree& tree, std::string_view home, Area area, CheckResult& result) {
  const std::string record_path = store::path_join(home, tree.kind().record_file_name);
  tree.set_file_names(record_path, store::path_join(home, tree.kind().chain_file_name), true);
  tree.set_read_only(true);
  // Opening the file here first separates one that cannot be opened, which is a problem and stops
  // the check, from one that is too short, which is only a finding. It also supplies the size
  // reported as the value found.
  auto probe = platform::File::open(record_path, platform::Intent::read);
  if (!probe) {
    result.problems.push_back({record_path});
    return false;
  }
  const long size = probe->size();
  probe.reset();
  // The return value is the index of the first record that could not be read, or kBoardCount when
  // all were. A short file still returns true, so the check goes on with the tree as loaded.
  const int failed_at = tree.read_all_records();
  if (failed_at < store::kBoardCount)
    result.findings.push_back(make_finding(
        FindingKind::record_file_short, area, &tree.record(failed_at), failed_at,
        tree.kind().record_file_name, "", number_text(size),
        number_text(static_cast<long long>(store::kBoardCount * store::kBoardRecordSize))));
  return true;
}

// The boards of a tree that the check looks at: the named ones that are not
// trees, or every board that is placed or has a directory.
bool board_in_scope(const store::BoardRecord& record, const TreeScope& scope,
                    store::BoardKind kind) {
  // Trees and place 0 are left out even when they are named.
  if (record.is_tree || record.number == 0) return false;
  if (!scope.all) return scope.named[record.number];
  if (record.placed()) return true;
  // A free board comes into scope only through a directory that still exists, so data left behind
  // by an unplaced board is checked too.
  const std::string directory = board_directory_path(record, kind);
  return !directory.empty() && platform::directory_exists(directory);
}

}  // namespace

// Loads only the trees that the scope needs and gives up before any board check if one cannot be
// opened. The message boards must come before ID.DAT, because its read pointers are compared with
// the counts they yield.
CheckResult check_home(std::string_view home, std::span<const BoardRef> boards) {
  CheckResult result;
  result.home = home;
  TreeScope message_scope, file_scope;
  if (!boards.empty()) {
    // Once any board is named, both scopes stop meaning everything. Naming only message board 3
    // leaves the file scope empty, so the file tree is neither loaded nor checked.
    message_scope.all = file_scope.all = false;
    for (const BoardRef& board : boards) {
      // The number indexes named, so one outside the range is dropped here.
      if (!store::is_board_number(board.number)) continue;
      (board.kind == store::BoardKind::message ? message_scope : file_scope).named[board.number] =
          true;
    }
  }
  const bool any_message =
      message_scope.all || std::find(message_scope.named.begin(), message_scope.named.end(),
                                     true) != message_scope.named.end();
  const bool any_file =
      file_scope.all ||
      std::find(file_scope.named.begin(), file_scope.named.end(), true) != file_scope.named.end();

  auto messages = std::make_unique<store::MessageBoardTree>();
  auto files = std::make_unique<store::FileBoardTree>();
  bool loaded = true;
  // Using &= rather than && means a failure in the first tree does not skip the second, so one run
  // reports both files that cannot be opened.
  if (any_message) loaded &= load_tree(*messages, home, Area::message_tree, result);
  if (any_file) loaded &= load_tree(*files, home, Area::file_tree, result);
  if (!loaded) return result;

  std::array<int, store::kBoardCount> counts;
  // -1 stands for a board that was not checked, which 0 could not do because it is a possible
  // message count.
  counts.fill(-1);
  if (any_message) {
    check_tree_files(*messages, Area::message_tree, messages->chain_file_name(), message_scope,
                     result.findings);
    for (int b = 0; b < store::kBoardCount; ++b) {
      const store::MessageBoardRecord& board = (*messages)[b];
      if (!board_in_scope(board, message_scope, store::BoardKind::message)) continue;
      counts[b] = check_message_board(board, result.findings);
      ++result.message_boards_checked;
    }
  }
  if (any_file) {
    check_tree_files(*files, Area::file_tree, files->chain_file_name(), file_scope,
                     result.findings);
    FileBoardEntries entries(*files);
    for (int b = 0; b < store::kBoardCount; ++b) {
      if (!board_in_scope((*files)[b], file_scope, store::BoardKind::file)) continue;
      check_file_board(entries, b, result.findings);
      ++result.file_boards_checked;
    }
  }
  if (any_message) {
    // check_user_file gets the counts but not the tree, so its findings, those from first on,
    // receive their labels here. The range check keeps a board of -1 from being used as an index.
    const std::size_t first = result.findings.size();
    result.users_checked = check_user_file(store::path_join(home, "ID.DAT"), counts,
                                           message_scope.all, result.findings);
    for (std::size_t i = first; i < result.findings.size(); ++i)
      if (store::is_board_number(result.findings[i].board))
        result.findings[i].label = (*messages)[result.findings[i].board].label.str();
  }
  return result;
}

Weight weight_of(FindingKind kind) {
  switch (kind) {
    case FindingKind::body_missing:
    case FindingKind::comment_missing:
    case FindingKind::leftover_file:
      return Weight::notice;
    default:
      return Weight::damage;
  }
}

int damage_count(const CheckResult& result) {
  int n = 0;
  for (const Finding& finding : result.findings) n += weight_of(finding.kind) == Weight::damage;
  return n;
}

int notice_count(const CheckResult& result) {
  return static_cast<int>(result.findings.size()) - damage_count(result);
}

int check_exit_code(const CheckResult& result, bool strict) {
  if (!result.problems.empty()) return 3;
  return (strict ? result.findings.size() : static_cast<std::size_t>(damage_count(result))) == 0
             ? 0
             : 1;
}

}  // namespace maint::engine
