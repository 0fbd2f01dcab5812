// KZM.JNL: the journal of the last maintenance run (a prune of a message board
// or a compaction of a file board), in the home directory, with the kept copies
// of the files it names in the directory KZMKEEP beside it. The maintenance
// program writes it before the run's first change and marks it finished after
// the last; an unfinished journal means a run was cut off, and the files it
// names are put back from it (or left as they are by the operator's choice,
// and then no run and no save of the board files may touch that board tree).
// A finished journal is the record that undoes the run.
//
// Layout, little-endian, a 32-byte head and then one step after another:
//
//   head  0  8  magic "KZMJNL", 0x1A, version 2 (1 is read as well)
//         8  1  state: 0 running, 1 finished, 2 being undone
//         9  1  board kind: 1 message board, 2 file board, 3 both (a command
//               that prunes message boards and compacts file boards)
//        10  2  board number (place in its tree)
//        12  1  operation: 1 prune, 2 compaction, 3 both
//        13  1  1 when the run is a command's over several boards (the board
//               number is then its first board's), else 0
//        14  2  reserved, 0
//        16  8  start of the run, seconds since 1970
//        24  4  number of steps
//        28  4  CRC-32 of the whole journal with these four bytes 0 (version 1: 0)
//   step  0  1  action: 1 restore, 2 absent, 3 rename
//         1  1  1 when the file was there at the end of the run
//         2  2  length P of the path
//         4  2  length Q of the other path
//         6  2  reserved, 0
//         8  8  inode at the end of the run     } only in a finished journal,
//        16  8  size at the end of the run      } of the path (restore, absent)
//        24  8  modification time, nanoseconds  } or of the other path (rename)
//        32  8  sample checksum (first and last 64 KiB and size; 0: none)
//        40  P  the path (a DOS path, Shift-JIS)
//      40+P  Q  the other path
//
// The steps in the order of the run; putting the files back goes through them
// from the last to the first:
//   restore  the file's bytes before the run are the kept copy named by the
//            other path (a file of KZMKEEP): put back over the file;
//   absent   the file was not there before the run: removed when it is;
//   rename   the run renamed the file to the other path: renamed back when
//            the file is missing and the other path is there.
//
// A journal is acted on only when its checksum holds and every path in it is
// one that a run of its kind writes (journal_path_problem): a file of the home,
// a file of a board directory of its kind (of its one board for a prune of one
// board), a kept copy of KZMKEEP.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_state.h"
#include "store/byte_codec.h"

namespace store {

inline constexpr const char* kJournalFile = "KZM.JNL";
inline constexpr const char* kKeptDirectory = "KZMKEEP";

enum class JournalBoardKind : std::uint8_t { message = 1, file = 2, both = 3 };
enum class JournalOperation : std::uint8_t { prune = 1, compaction = 2, both = 3 };
enum class StepAction : std::uint8_t { restore = 1, absent = 2, rename = 3 };

inline constexpr std::size_t kJournalHeadSize = 32;
inline constexpr std::size_t kJournalStepHeadSize = 40;

struct JournalHead {
  Bytes<8> magic;
  std::uint8_t finished = 0;
  std::uint8_t board_kind = 0;
  std::uint16_t board_number = 0;
  std::uint8_t operation = 0;
  std::uint8_t several_boards = 0;
  Bytes<2> reserved_14;
  std::int64_t started = 0;
  std::uint32_t step_count = 0;
  std::uint32_t checksum = 0;
};

template <class Head, class Visit>
requires std::same_as<std::remove_const_t<Head>, JournalHead>
constexpr void visit_fields(Head& h, Visit&& v) {
  v(0, h.magic);
  v(8, h.finished);
  v(9, h.board_kind);
  v(10, h.board_number);
  v(12, h.operation);
  v(13, h.several_boards);
  v(14, h.reserved_14);
  v(16, h.started);
  v(24, h.step_count);
  v(28, h.checksum);
}
static_assert(layout_is_contiguous<JournalHead>(kJournalHeadSize));

struct JournalStepHead {
  std::uint8_t action = 0;
  std::uint8_t end_present = 0;
  std::uint16_t path_length = 0;
  std::uint16_t other_length = 0;
  std::uint16_t reserved_6 = 0;
  std::uint64_t end_inode = 0;
  std::int64_t end_size = 0;
  std::int64_t end_modified_ns = 0;
  std::uint64_t end_checksum = 0;
};

template <class Head, class Visit>
requires std::same_as<std::remove_const_t<Head>, JournalStepHead>
constexpr void visit_fields(Head& h, Visit&& v) {
  v(0, h.action);
  v(1, h.end_present);
  v(2, h.path_length);
  v(4, h.other_length);
  v(6, h.reserved_6);
  v(8, h.end_inode);
  v(16, h.end_size);
  v(24, h.end_modified_ns);
  v(32, h.end_checksum);
}
static_assert(layout_is_contiguous<JournalStepHead>(kJournalStepHeadSize));

struct JournalStep {
  StepAction action = StepAction::absent;
  std::string path;
  std::string other;               // kept copy (restore) or new name (rename)
  platform::FileState end;         // what the run left; in a finished journal only
  std::uint64_t end_checksum = 0;  // platform::sample_checksum of it; 0: none
  bool operator==(const JournalStep&) const = default;
};

struct Journal {
  bool finished = false;
  bool undoing = false;  // an undo (or recovery) of the run has begun
  JournalBoardKind board_kind = JournalBoardKind::message;
  int board_number = 0;  // the board, or the first of several
  bool several_boards = false;
  JournalOperation operation = JournalOperation::prune;
  std::int64_t started = 0;
  std::vector<JournalStep> steps;
  bool operator==(const Journal&) const = default;

  // The path whose state at the end of the run the step records.
  static const std::string& checked_path(const JournalStep& step) {
    return step.action == StepAction::rename ? step.other : step.path;
  }
};

std::vector<std::uint8_t> encode_journal(const Journal& journal);
// Nothing when the bytes are not a whole journal of this version (or of
// version 1), or its checksum does not hold.
std::optional<Journal> decode_journal(std::span<const std::uint8_t> bytes);

// The first path of the journal that no run of its kind on this home writes,
// or nothing when every one is: a plain DOS name (8.3, no "." or "..") in the
// home; in one board directory "<drive>:\MESS\<label>" for a message board
// journal of one board, in any "<drive>:\MESS\<label>" for one of several,
// in any "<drive>:\FILE\<label>" for a file board journal, in either for a
// journal of both kinds; a kept
// copy "<home>\KZMKEEP\nnnnnnnn.KPT"; a new name in the directory of the
// file renamed. Case is ignored.
std::optional<std::string> journal_path_problem(const Journal& journal, std::string_view home);

// "<home>\KZM.JNL" and "<home>\KZMKEEP".
std::string journal_path(std::string_view home);
std::string kept_directory_path(std::string_view home);

// The undo history: "<home>\KZMHnn.JNL" (n from 1) is the finished journal of
// the n-th run before the one of KZM.JNL, its kept copies in KZMKEEP beside
// the last run's (each run numbers its copies on from the highest there).
std::string history_journal_path(std::string_view home, int n);

// damaged: unreadable, not whole, its checksum or a path fails, or KZM.JNL is
// a link or no regular file (which is never followed).
enum class JournalRead { none, damaged, ok };
// Reads the journal of the home: none when there is no journal file.
JournalRead read_journal(std::string_view home, Journal& journal);
// The same of another journal file of the home (one of its history).
JournalRead read_journal_file(std::string_view path, std::string_view home, Journal& journal);

class BoardTree;

// Whether the board files of a tree may be saved: not while the home's journal
// is unfinished for a board of that kind, nor while it cannot be read.
bool board_files_blocked(std::string_view home, JournalBoardKind kind);
bool board_tree_blocked(std::string_view home, const BoardTree& tree);
// The notice that says why, in the programs' own words.
inline constexpr const char* kBoardFilesBlocked = "KZM のメンテナンスが途中なのでセーブできません";

}  // namespace store
