// The maintenance of one message board, run from the board list: asks how
// many of the oldest messages to remove and runs the prune phases
// (maint/message_prune.h). The board's message range is scanned again at the
// end, whatever the outcome, so that the rebuilt list shows the new count.
#pragma once

#include <string_view>

#include "maint/engine/message_prune.h"
#include "maint/maintenance_context.h"
#include "platform/file.h"

namespace maint {

void maintain_message_board(MaintenanceContext& context, int board_number);

// What the count dialog starts: removes the n oldest messages (1 to the
// board's count, its range as scanned) through the prune phases and shows
// "終了しました" when every phase succeeded; true then.
bool prune_messages(MaintenanceContext& context, int board_number, int n);

// The number at the start of a typed text: an optional sign and the digits
// that follow; 0 when there are none.
long leading_number(std::string_view text);

}  // namespace maint
