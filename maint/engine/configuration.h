// What the maintenance program holds of a home for its run, and its loading
// from KZ.BIN: for the screens and the command line alike.
//
//   maint::MaintenanceRecords records;         // the home directory is taken here
//   if (!maint::load_configuration(records)) ... KZ.BIN missing or short
#pragma once

#include "store/board_file.h"
#include "store/board_message.h"
#include "store/system_record.h"
#include "store/user_records.h"

namespace maint {

// What the program says when KZ.BIN cannot be loaded.
inline constexpr const char* kSystemRecordBroken =
    "KZ.BIN が異常です\nKZS で KZ.BIN を作ってください\n";

// Everything the program holds for its run, created with the defaults.
struct MaintenanceRecords {
  store::SystemRecord system;
  store::MessageBoardTree message_boards;
  store::FileBoardTree file_boards;
  store::UserRecordStore users;
};

// Loads KZ.BIN from the home directory and names ID.DAT and the board and
// chain files there, the scans on. False when KZ.BIN is missing or short;
// nothing else is configured then.
bool load_configuration(MaintenanceRecords& records);

}  // namespace maint
