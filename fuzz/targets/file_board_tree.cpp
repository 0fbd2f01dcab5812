// FBOARD.BIN with FCHAIN.BIN and a board's FHEADER.DAT, loaded as the setup
// and maintenance programs load them (entry counts on).
#include "fuzz/support/board_tree_round.h"
#include "store/board_file.h"

KZ_FUZZ_TARGET(file_board_tree) {
  kz_fuzz::load_board_tree<store::FileBoardTree>(
      data, size, {"f", "FILE", "FHEADER.DAT", "FILE001"},
      [](const store::FileBoardRecord& board) { KZ_FUZZ_CHECK(board.file_count >= 0); });
}
