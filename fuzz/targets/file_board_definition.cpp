// FILE.DEF to FBOARD.BIN and FCHAIN.BIN (mode F), then back and forth once.
#include "fuzz/support/conversion_round.h"
#include "fuzz/support/fuzz_support.h"

KZ_FUZZ_TARGET(file_board_definition) {
  kz_fuzz::convert_definition(data, size, kz_fuzz::kFileBoardMode, kz_fuzz::Round::once);
}
