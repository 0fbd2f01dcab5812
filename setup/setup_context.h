// What the setup program holds for its whole run and hands to each editor: the
// toolkit, the records in memory and the board tree editor's key sets.
#pragma once

#include "store/board_file.h"
#include "store/board_message.h"
#include "store/channel_record.h"
#include "store/system_record.h"
#include "toolkit/key_set.h"
#include "toolkit/toolkit.h"

namespace setup {

// The board tree editor's own keys: "D", "K", "[DEL]" and "[INS]".
struct TreeEditorKeys {
  toolkit::KeySet d, k, del, ins;
};

struct SetupContext {
  toolkit::Toolkit& toolkit;
  store::SystemRecord& system;
  store::ChannelRecords& channels;
  store::MessageBoardTree& message_boards;
  store::FileBoardTree& file_boards;
  TreeEditorKeys& tree_keys;
};

}  // namespace setup
