// The phases that remove the oldest N header records of a message board and
// leave a board the host can go on with:
//
//   text move         MTEXT.DAT -> MTEXT.BAK, copied back from the first kept body
//   header move       MHEADER.DAT -> MHEADER.BAK, copied back from record N
//   offset adjustment kept text offsets moved down by the cut, live counts cleared
//   thread adjustment threads whose first message went get a new first message
//   live counts       live_10 / live_100 / live_1000 recounted
//   read pointers     every user's pointer for the board moved back by N
//
// A one-line board has no bodies or threads to keep: header move, live counts
// and read pointers only. Each phase runs only when the ones before it
// succeeded, reports its own progress and its failure itself (through
// engine::Reporter: windows and boxes on the screens, lines on the command
// line).
// Before the first phase the run is checked (ID.DAT writable, every kept
// body within MTEXT.DAT) and written to the maintenance journal with the
// bytes of every file it changes; the journal is marked finished after the
// last phase. A failed phase leaves the journal unfinished: the files are put
// back from it at the next start. The move phases keep each file as its .BAK
// before it changes and replace it as a whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "maint/engine/maintenance_report.h"
#include "platform/file.h"
#include "platform/page_buffer.h"
#include "store/board_message.h"
#include "store/user_records.h"

namespace maint {

// What a run removes and keeps, taken before the phases start: the run
// applies it, and a dry run reports it.
struct PrunePlan {
  int removed = 0;                  // N, records removed from position 0
  std::int16_t new_first = 0;       // number of the first kept message; 0 when none
  std::int16_t new_last = 0;        // number of the last kept message
  std::int32_t cut_offset = 0;      // text offset of the first kept message; 0 when none
  std::int16_t last_position = -1;  // position of the last header before the run
  // The header records kept, as the header move writes them: the offsets,
  // the threads and the live counts already adjusted.
  platform::PageBuffer kept_headers;
  bool counts_finished = true;  // false: the live counts could not be finished
  bool headers_read = false;    // the header file was there to read
  // The number and text offset of every whole record kept, as the file holds
  // them, for the check of the offsets before the run.
  struct KeptText {
    std::int16_t number;
    std::int32_t offset;
  };
  std::vector<KeptText> kept_texts;
  // What that changes, for the reports.
  std::vector<int> removed_numbers;  // in the order of the file
  int thread_links = 0;              // kept records whose thread root or back link change
  int live_counts = 0;               // kept records whose live counts change
};

struct PointerChange;

// What a run works with besides the board; `moved`, when given, gets every
// user whose read pointer the run moved.
struct PruneWork {
  store::UserRecordStore& users;
  engine::Reporter& report;
  std::vector<PointerChange>* moved = nullptr;
};

// What a run of n removes and keeps, read from the open header file: the
// first kept message is the record at position n; with every message
// removed there is none. The passes over the kept records run here, in
// memory, once. Where the header file cannot be opened, the caller's
// default plan stands (headers_read false), which the check refuses.
PrunePlan plan_removal(platform::File& headers, const store::MessageBoardRecord& board, int n);

inline constexpr const char* kTextMoveTitle = "メッセージ本体移動";
inline constexpr const char* kHeaderMoveTitle = "ヘッダ移動";
inline constexpr const char* kOffsetTitle = "オフセット調整";
inline constexpr const char* kThreadTitle = "関連調整";
inline constexpr const char* kLiveCountTitle = "カウント調整";

// The reason the run must not start (naming the file or the message), or
// nothing when it may. A dry run, which writes nothing, does not ask for
// ID.DAT to be writable.
std::optional<engine::Message> check_prune(const store::UserRecordStore& users,
                                           const store::MessageBoardRecord& board,
                                           const PrunePlan& plan, bool writes = true);

enum class PruneResult {
  done,
  refused,      // nothing changed: the check or the journal refused the run
  failed,       // a phase failed: every file was put back through the journal
  failed_kept,  // a phase failed and a file could not be put back: the journal stands
};

class RunJournal;

// Checks, journals and runs the phases for `board`. With `batch`, the board
// is one of a command's: its changes join that command's journal, which the
// command finishes after its last board; a failure takes back the whole
// command.
PruneResult run_prune_phases(PruneWork work, store::MessageBoardRecord& board,
                             const PrunePlan& plan, RunJournal* batch = nullptr);

// One user's read pointer that the run changes (the user's id, "ZOAN0007",
// is the user store's id_string_of(position)).
struct PointerChange {
  int position;  // record position, the user number
  int before, after;
};

// What a run with the plan would change, for a report: what the plan's passes
// over the headers change, and the move of the read pointers run on a copy
// in memory (or, after a run, the pointers it moved).
struct PruneForecast {
  std::vector<int> removed_numbers;  // in the order of the file
  int thread_links = 0;              // kept records whose thread root or back link change
  int live_counts = 0;               // kept records whose live counts change
  std::vector<PointerChange> pointers;
};

// Checks as the run does; the problem, or nothing and the forecast. Without
// `pointers`, ID.DAT is not read: a run reports the pointers it moved itself.
std::optional<engine::Message> forecast_prune(const store::UserRecordStore& users,
                                              const store::MessageBoardRecord& board,
                                              const PrunePlan& plan, PruneForecast& forecast,
                                              bool pointers = true);

// The phases one by one, in the order above. The header move and the three
// passes over the headers are one step: the passes ran on the kept records
// when the plan was made, their progress windows show them done, and the
// plan's records replace MHEADER.DAT in one save. It also sets the board's first and last
// number to the kept ones (not on a one-line board). Each save is a part of
// the run's transaction `run`.
bool move_message_text(engine::Reporter& report, const store::MessageBoardRecord& board,
                       const PrunePlan& plan, platform::Transaction& run);
bool move_and_adjust_headers(engine::Reporter& report, store::MessageBoardRecord& board,
                             const PrunePlan& plan, platform::Transaction& run);
bool adjust_user_pointers(PruneWork work, int board_number, const PrunePlan& plan,
                          platform::Transaction& run);

}  // namespace maint
