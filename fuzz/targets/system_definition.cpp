// KZ.DEF to KZ.BIN (mode S), and back and forth until it is stable.
#include "fuzz/support/conversion_round.h"
#include "fuzz/support/fuzz_support.h"

KZ_FUZZ_TARGET(system_definition) {
  kz_fuzz::convert_definition(data, size, kz_fuzz::kSystemMode, kz_fuzz::Round::stable);
}
