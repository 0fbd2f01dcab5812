// The screens of one channel: its menu, the serial settings with the speed
// and init command menus, the usable hours, and the operation mode. They edit
// the channel records in memory at once and return on the cancel key.
#pragma once

#include "store/channel_record.h"
#include "toolkit/toolkit.h"

namespace setup {

// The channel menu of channel n (1-10): use, and while in use the three
// screens. It is drawn anew after every choice, as its length follows `in_use`.
void run_channel_menu(toolkit::Toolkit& toolkit, store::ChannelRecords& channels, int n);

void run_serial_screen(toolkit::Toolkit& toolkit, store::ChannelRecords& channels, int n);
void run_usable_hours_screen(toolkit::Toolkit& toolkit, store::ChannelRecord& channel);
void run_operation_mode_screen(toolkit::Toolkit& toolkit, store::ChannelRecord& channel);

}  // namespace setup
