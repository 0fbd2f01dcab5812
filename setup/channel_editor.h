// The channel settings editor: loads the ten channel records of CHANNEL.BIN,
// lists them, lets the operator edit one channel at a time through its menu,
// and writes all ten back when the operator says so on leaving.
//
//   setup::ChannelEditor editor(tk, channels);   // channels named at start
//   editor.prepare();
//   editor.run();
#pragma once

#include <string>

#include "store/channel_record.h"
#include "toolkit/menu_window.h"

namespace setup {

class ChannelEditor : public toolkit::MenuWindow {
 public:
  ChannelEditor(toolkit::Toolkit& toolkit, store::ChannelRecords& channels);

  void prepare();
  // Loads afresh, edits and returns when the operator leaves.
  void run();

 private:
  void load();
  void build_list();

  store::ChannelRecords& channels_;
};

// The channel list's line of channel n.
std::string channel_list_line(const store::ChannelRecord& channel);

}  // namespace setup
