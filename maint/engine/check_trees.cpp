// The tree files: the chain file read word by word on its own (not through the
// store's reader, which stops at the first fault), so that every fault is
// found, then compared with the records' parents, labels and places.
#include <map>

#include "maint/engine/check_parts.h"
#include "platform/ascii.h"
#include "platform/directory_names.h"
#include "platform/sjis_bytes.h"
#include "store/board_directory.h"

namespace maint::engine::check_parts {

namespace {

// Checks one board tree for consistency and appends what it finds to the caller's list.
// check_tree_files works through one ChainReading: read_groups has to fill its chain_parent table
// first, because find_loops and the comparison with the records' parents both read it. Shared
// labels are then looked for in the records alone. check_board_directory stands apart: it tests a
// single board's directory on disk and applies no scope.
constexpr int kNone = -1;

struct ChainReading {
  const store::BoardTree& tree;
  Area area;
  const TreeScope& scope;
  std::vector<Finding>& findings;
  std::string file;
  std::array<int, store::kBoardCount> chain_parent;  // the tree that first lists a place
  std::array<bool, store::kBoardCount> has_group{};

  // Faults that belong to no valid place are filed under place 0, so a scope without 0 drops them.
  // The board stays null for a number outside the board range, which must not index the tree.
  void add(FindingKind kind, int place, int word, std::string field, std::string found,
           std::string expected) {
    if (!scope.has(place)) return;
    const store::BoardRecord* board = store::is_board_number(place) ? &tree.record(place) : nullptr;
    findings.push_back(make_finding(kind, area, board, word, file, std::move(field),
                                    std::move(found), std::move(expected)));
  }
};

// A group is a tree's number, its members, then a closing 0: the words 3 7 9 0 set chain_parent[7]
// and chain_parent[9] to 3.
void read_groups(ChainReading& r, const std::string& bytes) {
  // An odd last byte is left out here: 5 bytes give 2 words. It is reported after the loop only if
  // the last whole word is 0 or there is none; otherwise the open group has already been reported
  // as cut.
  const std::size_t words = bytes.size() / 2;
  auto word_at = [&](std::size_t i) {
    return static_cast<int>(static_cast<std::uint8_t>(bytes[2 * i]) |
                            (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
  };
  std::size_t i = 0;
  while (i < words) {
    const int t = word_at(i);
    const std::size_t group_word = i++;
    const bool tree_ok = store::is_board_number(t);
    if (!tree_ok) {
      r.add(FindingKind::chain_number, 0, static_cast<int>(group_word), "", number_text(t),
            "0-255");
    } else {
      if (r.has_group[t])
        r.add(FindingKind::listed_twice, t, static_cast<int>(group_word), "", number_text(t), "");
      r.has_group[t] = true;
      if (!r.tree.record(t).is_tree)
        r.add(FindingKind::group_not_tree, t, static_cast<int>(group_word), "is_tree", "0", "1");
    }
    bool ended = false;
    while (i < words) {
      const int c = word_at(i);
      const int word = static_cast<int>(i++);
      if (c == 0) {
        ended = true;
        break;
      }
      if (!store::is_board_number(c)) {
        r.add(FindingKind::chain_number, tree_ok ? t : 0, word, "", number_text(c), "0-255");
        continue;
      }
      // Members under a bad head are range-checked but get no parent. Reading on to the closing 0
      // keeps them from being taken for heads of new groups.
      if (!tree_ok) continue;
      // A tree listing itself is left out of chain_parent, so find_loops does not report it a
      // second time.
      if (c == t) {
        r.add(FindingKind::chain_loop, c, word, "", number_text(t), "");
      } else if (r.chain_parent[c] != kNone) {
        // The first listing stands: if 3 and later 5 list place 7, its parent stays 3 and the
        // finding shows 5 found, 3 expected.
        r.add(FindingKind::listed_twice, c, word, "", number_text(t),
              number_text(r.chain_parent[c]));
      } else {
        r.chain_parent[c] = t;
      }
    }
    if (!ended)
      r.add(FindingKind::chain_cut, tree_ok ? t : 0, static_cast<int>(words), "", "", "0");
  }
  // A lone byte after the last whole word.
  if (bytes.size() % 2 != 0 && (words == 0 || word_at(words - 1) == 0))
    r.add(FindingKind::chain_cut, 0, static_cast<int>(words), "", "", "");
}

// Places whose line of chain parents comes back to itself: one finding per
// circle, on its lowest place.
void find_loops(ChainReading& r) {
  std::array<bool, store::kBoardCount> reported{};
  for (int start = 1; start < store::kBoardCount; ++start) {
    std::array<int, store::kBoardCount> step_of;
    step_of.fill(kNone);
    int place = start;
    for (int step = 0; place != kNone && place != 0 && step <= store::kBoardCount; ++step) {
      // A place met twice in this walk lies on the circle, even if the start does not. With
      // parents 4 to 7, 7 to 9 and 9 to 7, the walk from 4 stops at 7, and 4 is not part of the
      // circle.
      if (step_of[place] != kNone) break;
      step_of[place] = step;
      place = r.chain_parent[place];
    }
    // Walks that end at place 0 or at an unlisted place have no circle. Later starts that run into
    // a known circle stop here.
    if (place == kNone || place == 0 || reported[place]) continue;
    int lowest = place;
    int member = place;
    do {
      reported[member] = true;
      lowest = std::min(lowest, member);
      member = r.chain_parent[member];
    } while (member != place);
    r.add(FindingKind::chain_loop, lowest, -1, "parent", number_text(r.chain_parent[lowest]), "");
  }
}

}  // namespace

std::string board_directory_path(const store::BoardRecord& board, store::BoardKind kind) {
  std::string path = kind == store::BoardKind::message ? store::message_board_path(board, "")
                                                       : store::file_board_path(board, "");
  if (!path.empty()) path.pop_back();  // the backslash before the empty file name
  return path;
}

// A label that yields no directory counts against the tree, a directory missing on disk against
// the board. At most one finding is added, and true means none was.
bool check_board_directory(const store::BoardRecord& board, store::BoardKind kind,
                           std::vector<Finding>& findings) {
  const Area tree_area = kind == store::BoardKind::message ? Area::message_tree : Area::file_tree;
  const Area board_area =
      kind == store::BoardKind::message ? Area::message_board : Area::file_board;
  const std::string directory = board_directory_path(board, kind);
  if (directory.empty()) {
    findings.push_back(make_finding(FindingKind::label_no_directory, tree_area, &board,
                                    board.number, "", "label", board.label.str(), ""));
    return false;
  }
  if (!platform::directory_exists(directory)) {
    findings.push_back(make_finding(FindingKind::directory_missing, board_area, &board, -1, "", "",
                                    directory, ""));
    return false;
  }
  return true;
}

void check_tree_files(const store::BoardTree& tree, Area area, const std::string& chain_path,
                      const TreeScope& scope, std::vector<Finding>& findings) {
  ChainReading r{tree, area, scope, findings, tree.kind().chain_file_name, {}, {}};
  r.chain_parent.fill(kNone);
  const std::optional<std::string> chain = read_whole_file(chain_path);
  if (!chain)
    r.add(FindingKind::chain_file_missing, 0, -1, "", "", "");
  else
    read_groups(r, *chain);
  find_loops(r);

  // Parents as the records hold them against the lists that name them.
  r.file = tree.kind().record_file_name;
  for (int place = 0; place < store::kBoardCount; ++place) {
    const int expected = place == 0 ? 0 : r.chain_parent[place];
    const int parent = tree.record(place).parent;
    if (parent != expected)
      r.add(FindingKind::parent_mismatch, place, place, "parent", number_text(parent),
            number_text(expected));
  }
  // Labels are names: of directories, of boards on the command line and in
  // alias lists, where the case of single-byte letters does not count.
  std::map<std::string, std::vector<int>> places_of_label;
  for (int place = 0; place < store::kBoardCount; ++place)
    places_of_label[platform::fold_single_byte_case(tree.record(place).label.view())].push_back(
        place);
  for (const auto& [label, places] : places_of_label) {
    if (places.size() < 2) continue;
    for (int place : places)
      r.add(FindingKind::label_duplicate, place, place, "label", tree.record(place).label.str(),
            "");
  }
}

}  // namespace maint::engine::check_parts
