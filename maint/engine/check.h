// The integrity check of a home: reads the board trees, the message and file
// boards and ID.DAT, and reports everything that the tools and the host rely
// on and that does not hold, each finding with its place, the value found and
// what was expected. It only reads: no file is created, written, renamed or
// given a new time stamp, whatever state the home is in.
//
//   maint::engine::CheckResult result = maint::engine::check_home("A:\\BBS");
//   for (const auto& finding : result.findings) print(finding_line(finding));
//   return check_exit_code(result);  // 0 clean or notices only, 1 damage, 3 not checked
//
// What is checked, per board in scope:
// - the tree files: a record file shorter than its 256 records, the chain
//   file (missing, cut inside a group, numbers outside 0-255, a group for a
//   place that is not a tree, a place listed twice, a place that is its own
//   ancestor), parents that differ from the children lists, labels that name
//   no directory, labels that two places share (ASCII case ignored), and
//   placed boards whose directory is missing;
// - message boards: MHEADER.DAT a whole number of 256-byte records, message
//   numbers consecutive (wrapping from 9999 to 1), text offsets ascending and
//   within MTEXT.DAT, thread roots and thread successors that name messages
//   of the board, thread chains that do not loop, and the live counts at
//   every tenth, hundredth and thousandth position; a one-line board has no
//   texts or threads to check;
// - file boards: FHEADER.DAT a whole number of 128-byte entries and at most
//   9999 of them, a body for every live entry that is not an alias, a comment
//   text where the entry says so, every alias entry standing for a live entry
//   that lists it in its alias list and every alias list line naming an alias
//   entry that stands for the list's entry, numbered files that no live entry
//   owns, and index files that are no readable files;
// - ID.DAT: a whole number of records, each carrying its own number (or the
//   blank record's -2) and a user ID that no other record carries, and every
//   read pointer of a message board in scope between 0 and the board's
//   message count.
// A missing header file, MTEXT.DAT of a board without messages, or ID.DAT is
// no finding: the host creates them with the first message, file or user.
//
// The JSON form of a result (render_check_json) is one object:
//
//   {"home": "A:\\BBS", "result": "damage", "exit_code": 1, "damage": 1, "notices": 0,
//    "checked": {"message_boards": 5, "file_boards": 5, "users": 20},
//    "findings": [{"kind": "number_sequence", "area": "message_board",
//                  "board": 3, "label": "MESS003", "record": 12,
//                  "file": "MHEADER.DAT", "field": "message_number",
//                  "found": "15", "expected": "13", "weight": "damage"}],
//    "problems": []}
//
// "result" is "clean", "notices", "damage" or "unchecked"; "weight" is
// "damage" or "notice"; "kind" is a finding code
// below, "area" one of "message_tree", "file_tree", "message_board",
// "file_board", "user_file"; "board" is a place 0-255 or null; "record" is
// what the area counts (the record or chain word of a tree file, the header
// position of a message board, the entry number of a file board, the user
// number in ID.DAT) or null; "label", "file" and "field" are strings, empty
// when they do not apply; "found" and "expected" are strings. A problem is
// {"kind": "cannot_open", "file": "A:\\BBS\\MBOARD.BIN"}: a file without which
// the home could not be checked. Texts are UTF-8.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/board_kind.h"

namespace maint::engine {

// One code per kind of finding; finding_code gives its stable English name.
enum class FindingKind {
  // Tree files (MBOARD.BIN/MCHAIN.BIN, FBOARD.BIN/FCHAIN.BIN).
  record_file_short,   // fewer than 256 records: board is the first missing one
  chain_file_missing,  // no chain file: no tree has children
  chain_cut,           // the file ends inside a group (record: the word where)
  chain_number,        // a word outside 0-255
  group_not_tree,      // a group for a place whose is_tree is clear
  listed_twice,        // a second group of one tree, or a place listed again
  chain_loop,          // a place listed under itself or under its own child
  parent_mismatch,     // parent differs from the tree that lists the place (-1: none)
  label_no_directory,  // a board's label that names no directory
  label_duplicate,     // a label that another place of the tree has too
  directory_missing,   // a board's data directory does not exist
  // Message boards (MHEADER.DAT, MTEXT.DAT) and file boards (FHEADER.DAT ...).
  header_size,         // the header file is no whole number of records
  number_sequence,     // a message number that does not follow the one before
  text_file_missing,   // messages but no MTEXT.DAT
  text_offset_order,   // a body starting before the one of the message before
  text_offset_range,   // a body starting outside MTEXT.DAT
  thread_root,         // thread_root names no message of the board
  thread_next,         // thread_next names no message of the board
  thread_loop,         // following thread_next comes back to a message
  live_count,          // live_10, live_100 or live_1000 differs from the records
  entry_number,        // more entries than four-digit numbers can name
  body_missing,        // a live entry that is no alias without FILEnnnn.BIN
  comment_missing,     // has_comment_file set without FILEnnnn.TXT
  alias_target,        // an alias standing for no live entry that is no alias
  alias_unlisted,      // an alias that its entry's alias list does not name
  alias_list_missing,  // has_aliases set without FILEnnnn.ALS
  alias_line,          // an alias list line naming no alias of the list's entry
  leftover_file,       // a numbered file (or .$$$ scratch copy) no live entry owns
  index_file,          // FILENAME.FDR, ID.FDR or COMMENT.FDR that cannot be read
  // ID.DAT.
  user_file_size,     // no whole number of 2048-byte records
  user_number,        // a record carrying another number than its position
  read_pointer,       // a read pointer outside 0 and the board's message count
  user_id_duplicate,  // a user ID that an earlier record has too (expected: that record)
};

// What a finding weighs: damage breaks the tools or the host; a notice is
// what maintenance tidies (an entry whose body or comment has gone, which a
// compaction drops or clears; a numbered file no entry owns, which
// "compact --leftovers" removes).
enum class Weight { damage, notice };
Weight weight_of(FindingKind kind);

enum class Area { message_tree, file_tree, message_board, file_board, user_file };

struct Finding {
  FindingKind kind = FindingKind::record_file_short;
  Area area = Area::message_tree;
  int board = -1;     // place 0-255, -1 when none
  std::string label;  // the board's label (Shift-JIS), "" when none
  int record = -1;    // see the JSON form above; -1 when none
  std::string file;   // file name within the board directory or home
  std::string field;  // the record field, "" when the finding is about a file
  std::string found;  // the value found (Shift-JIS)
  std::string expected;

  bool operator==(const Finding&) const = default;
};

// A file without which the home could not be checked.
struct CheckProblem {
  std::string path;  // DOS path
  bool operator==(const CheckProblem&) const = default;
};

struct CheckResult {
  std::string home;
  std::vector<Finding> findings;
  std::vector<CheckProblem> problems;
  int message_boards_checked = 0;
  int file_boards_checked = 0;
  int users_checked = 0;
};

struct BoardRef {
  store::BoardKind kind;
  int number;  // 0-255
  bool operator==(const BoardRef&) const = default;
};

// Checks the home directory (a DOS path). With boards given, only those
// boards and what concerns them are checked; otherwise every placed board and
// every free board that has a directory, and all of ID.DAT.
CheckResult check_home(std::string_view home, std::span<const BoardRef> boards = {});

// 0 no damage found (notices count as damage when strict), 1 damage found,
// 3 the home could not be checked.
int check_exit_code(const CheckResult& result, bool strict = false);
// How many of the findings are damage, and how many notices.
int damage_count(const CheckResult& result);
int notice_count(const CheckResult& result);

const char* finding_code(FindingKind kind);
const char* area_code(Area area);

// One line in the system's language (Shift-JIS, no line end), e.g.
// "メッセージボード 3 MESS003 MHEADER.DAT 12 番目 message_number: メッセージ番号が連続していません
// (値 15、正しくは 13)".
std::string finding_line(const Finding& finding);
// "%s がオープンできません" with the path.
std::string problem_line(const CheckProblem& problem);
// The whole result as one JSON object (UTF-8, one line); its exit code as
// check_exit_code gives it.
std::string render_check_json(const CheckResult& result, bool strict = false);

}  // namespace maint::engine
