// What the maintenance program holds for its whole run and hands to the board
// lists and to the maintenance of a board: the toolkit, the system record, the
// two board trees and the user record store.
#pragma once

#include "store/board_file.h"
#include "store/board_message.h"
#include "store/system_record.h"
#include "store/user_records.h"
#include "toolkit/toolkit.h"

namespace maint {

struct MaintenanceContext {
  toolkit::Toolkit& toolkit;
  store::SystemRecord& system;
  store::MessageBoardTree& message_boards;
  store::FileBoardTree& file_boards;
  store::UserRecordStore& users;
};

}  // namespace maint
