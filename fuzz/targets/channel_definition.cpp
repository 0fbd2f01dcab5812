// CHANNEL.DEF to CHANNEL.BIN (mode C), then back and forth once.
#include "fuzz/support/conversion_round.h"
#include "fuzz/support/fuzz_support.h"

KZ_FUZZ_TARGET(channel_definition) {
  kz_fuzz::convert_definition(data, size, kz_fuzz::kChannelMode, kz_fuzz::Round::once);
}
