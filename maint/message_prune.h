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
// succeeded, shows its own progress window and reports its failure itself.
// Before the first phase the run is checked (ID.DAT writable, every kept
// body within MTEXT.DAT) and written to the maintenance journal with the
// bytes of every file it changes; the journal is marked finished after the
// last phase. A failed phase leaves the journal unfinished: the files are put
// back from it at the next start. The move phases keep each file as its .BAK
// before it changes and replace it as a whole.
#pragma once

#include <cstdint>

#include "maint/maintenance_context.h"
#include "store/board_message.h"

namespace maint {

// What a run removes and keeps, taken before the phases start.
struct PrunePlan {
  int removed = 0;                  // N, records removed from position 0
  std::int16_t new_first = 0;       // number of the first kept message; 0 when none
  std::int16_t new_last = 0;        // number of the last kept message
  std::int32_t cut_offset = 0;      // text offset of the first kept message; 0 when none
  std::int16_t last_position = -1;  // position of the last header before the run
};

inline constexpr const char* kTextMoveTitle = "メッセージ本体移動";
inline constexpr const char* kHeaderMoveTitle = "ヘッダ移動";
inline constexpr const char* kOffsetTitle = "オフセット調整";
inline constexpr const char* kThreadTitle = "関連調整";
inline constexpr const char* kLiveCountTitle = "カウント調整";

// The reason the run must not start (naming the file or the message), or
// empty when it may.
std::string check_prune(const MaintenanceContext& context, const store::MessageBoardRecord& board,
                        const PrunePlan& plan);

// Checks, journals and runs the phases for `board`; true when all succeeded.
bool run_prune_phases(MaintenanceContext& context, store::MessageBoardRecord& board,
                      const PrunePlan& plan);

// The phases one by one, in the order above. The header move and the three
// passes over the headers are one step: the kept records are read once, the
// passes adjust them in memory, each with its progress window, and the result
// replaces MHEADER.DAT in one save. It also sets the board's first and last
// number to the kept ones (not on a one-line board).
bool move_message_text(toolkit::Toolkit& toolkit, const store::MessageBoardRecord& board,
                       const PrunePlan& plan);
bool move_and_adjust_headers(toolkit::Toolkit& toolkit, store::MessageBoardRecord& board,
                             const PrunePlan& plan);
bool adjust_user_pointers(MaintenanceContext& context, int board_number, const PrunePlan& plan);

}  // namespace maint
