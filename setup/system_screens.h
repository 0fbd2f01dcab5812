// The twelve screens of the system settings editor, each a settings screen at
// column 9, line 5 that edits the system record in memory and returns on the
// cancel key. A field opens at the column its screen gives and at line (item
// number + 6); an empty or cancelled entry leaves the value as it was.
#pragma once

#include "store/system_record.h"
#include "toolkit/toolkit.h"

namespace setup {

void run_names_screen(toolkit::Toolkit& toolkit, store::SystemRecord& system);
void run_directories_screen(toolkit::Toolkit& toolkit, store::SystemRecord& system);
void run_memo_screen(toolkit::Toolkit& toolkit, store::SystemRecord& system);
void run_connection_time_screen(toolkit::Toolkit& toolkit, store::SystemRecord& system);
void run_restricted_hours_screen(toolkit::Toolkit& toolkit, store::SystemRecord& system);
void run_no_input_screen(toolkit::Toolkit& toolkit, store::SystemRecord& system);
void run_guest_screen(toolkit::Toolkit& toolkit, store::SystemRecord& system);
void run_log_screen(toolkit::Toolkit& toolkit, store::SystemRecord& system);
void run_operation_screen(toolkit::Toolkit& toolkit, store::SystemRecord& system);
void run_internal_screen(toolkit::Toolkit& toolkit, store::SystemRecord& system);
void run_user_defaults_screen(toolkit::Toolkit& toolkit, store::SystemRecord& system);
void run_colour_screen(toolkit::Toolkit& toolkit, store::SystemRecord& system);

// Where every screen of the system editor stands.
inline constexpr int system_screen_x = 9;
inline constexpr int system_screen_y = 5;

}  // namespace setup
