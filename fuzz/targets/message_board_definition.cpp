// MESS.DEF to MBOARD.BIN and MCHAIN.BIN (mode M), then back and forth once.
#include "fuzz/support/conversion_round.h"
#include "fuzz/support/fuzz_support.h"

KZ_FUZZ_TARGET(message_board_definition) {
  kz_fuzz::convert_definition(data, size, kz_fuzz::kMessageBoardMode, kz_fuzz::Round::once);
}
