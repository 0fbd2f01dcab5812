// The maintenance program KZM: start-up, the two-entry main menu, the board
// lists and shut-down. main() builds the records, loads the configuration,
// opens the terminal and hands over to run_maintenance; the tests do the
// same on the test backend.
//
//   maint::MaintenanceRecords records;         // the home directory is taken here
//   if (!maint::load_configuration(records)) { print(kSystemRecordBroken); return 255; }
//   toolkit::Toolkit tk(console);
//   return maint::run_maintenance(tk, records);
#pragma once

#include "maint/engine/configuration.h"
#include "toolkit/toolkit.h"

namespace maint {

inline constexpr const char* kTitle = "KZ Maintenance";
inline constexpr const char* kLabel = "ＫＺＭ";
inline constexpr const char* kVersion = "ver1.30.1";
inline constexpr const char* kNotice = "Maintenance";
inline constexpr std::uint16_t kNoticeAttribute = 3;

inline constexpr const char* kMessageBoardsItem = "メッセージボード  メンテナンス";
inline constexpr const char* kFileBoardsItem = "ファイルボード    メンテナンス";

// The maintenance program's key sets: only RET and ^M select, and the roll
// keys with CTRL go to the top and the bottom.
toolkit::KeySetLists maintenance_key_sets();

// The screen part of the run: saves the screen, starts the console, runs the
// main menu until the operator ends the program, shuts the console down and
// gives the screen back. Returns the exit status, 0.
int run_maintenance(toolkit::Toolkit& toolkit, MaintenanceRecords& records);

}  // namespace maint
