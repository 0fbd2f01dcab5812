/*
 * Runs the channel list as a loop over records it only borrows. `run` loads them, and a chosen
 * item number goes straight to `run_channel_menu` as the channel number, which works because
 * `build_list` adds the channels in order from 1. Edits change the shared records at once, so the
 * question on leaving decides only whether they reach the file.
 */
#include "setup/channel_editor.h"

#include "setup/channel_screens.h"
#include "setup/leave_prompts.h"
#include "store/format.h"
#include "store/refusal_texts.h"
#include "toolkit/message_window.h"

namespace setup {

std::string channel_list_line(const store::ChannelRecord& channel) {
  const int n = channel.channel_number();
  if (!channel.in_use)
    return store::format("チャンネル %d : 使用しない                         ", n);
  return store::format("チャンネル %d : 使用する  %6ldbps  ", n,
                       static_cast<long>(channel.dte_speed)) +
         (channel.direct ? "ダイレクト接続" : "モデム接続    ");
}

ChannelEditor::ChannelEditor(toolkit::Toolkit& toolkit, store::ChannelRecords& channels)
    : MenuWindow(toolkit), channels_(channels) {}

void ChannelEditor::prepare() {
  reset();
}

void ChannelEditor::load() {
  const int failed = channels_.load_all();
  // 1 gives the message for a missing file, 2 up to `kChannelCount` the one for a short file; a
  // higher result passes silently.
  if (failed == 1)
    toolkit::show_error(toolkit(), "チャンネル設定ファイル CHANNEL.BIN が無いので、新しく作ります");
  else if (failed <= store::kChannelCount)
    toolkit::show_error(toolkit(),
                        "チャンネル設定ファイル CHANNEL.BIN が途中までしか無いので、追加します");
}

void ChannelEditor::build_list() {
  for (int n = 1; n <= store::kChannelCount; ++n) add_item(channel_list_line(channels_[n]));
}

void ChannelEditor::run() {
  load();
  set_title("チャンネル");
  set_position(6, 4);
  build_list();
  for (;;) {
    const int chosen = run_for_item_number();
    if (chosen != -1) {
      run_channel_menu(toolkit(), channels_, chosen);
      clear_items_keeping_position();
      build_list();
      restore_position();
      continue;
    }
    const Leave leave = ask_leave(toolkit());
    if (leave == Leave::stay) continue;
    // After a failed write the loop goes on with the edits still in memory, so the operator can
    // retry or discard.
    if (leave == Leave::save && channels_.save_all() != 0) {
      toolkit::show_error(toolkit(),
                          store::refusal_text("CHANNEL.BIN").value_or("CHANNEL.BIN が書けません"));
      continue;
    }
    break;
  }
  close();
}

}  // namespace setup
