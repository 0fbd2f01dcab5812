// MBOARD.BIN with MCHAIN.BIN and a board's MHEADER.DAT, loaded as the setup
// and maintenance programs load them (header scans on).
#include "fuzz/support/board_tree_round.h"
#include "store/board_message.h"

KZ_FUZZ_TARGET(message_board_tree) {
  kz_fuzz::load_board_tree<store::MessageBoardTree>(
      data, size, {"m", "MESS", "MHEADER.DAT", "MESS001"},
      [](const store::MessageBoardRecord& board) {
        KZ_FUZZ_CHECK(!board.jump_reply_denied(board.number));
        KZ_FUZZ_CHECK(board.last_position >= -1);
        KZ_FUZZ_CHECK(board.message_count() >= 0 &&
                      board.message_count() <= board.last_position + 1);
      });
}
