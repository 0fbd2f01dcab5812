/*
 * Edits one channel record in place through nested menus. `run_channel_menu` is the way in and
 * opens the serial, usable hours and operation mode screens; each of these binds its lines to
 * fields of the record through lambdas and hands control to `SettingsScreen::run`. The lambdas
 * hold references to the record, so it must stay where it is while a screen runs. Since a change
 * lands in the record at once, cancelling a screen closes it without undoing anything.
 */
#include "setup/channel_screens.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "setup/field_entry.h"
#include "setup/settings_screen.h"
#include "store/format.h"
#include "store/level_names.h"
#include "toolkit/message_window.h"

namespace setup {

namespace {

using store::ChannelRecord;

constexpr int hours_per_day = 24;
constexpr int command_columns = 16;
constexpr int init_command_columns = 64;

// Speeds each channel offers: channel 1 is the machine's own serial port,
// whose clock limits it; the others are boards of their own.
const std::vector<long> board_speeds = {2400,  4800,  9600,   19200,  38400,
                                        57600, 76800, 115200, 230400, 460800};
const std::vector<long> speeds_at_2_4576_mhz = {2400, 4800, 9600, 19200, 38400, 76800};
const std::vector<long> speeds_at_1_9968_mhz = {2400, 4800, 9600, 20800, 41600, 62400};

// The result refers to one of three lists that live as long as the program, so callers may loop
// over it directly. The clock flag belongs to the channel file object and is asked for channel 1
// alone.
const std::vector<long>& offered_speeds(const store::ChannelRecords& channels, int n) {
  if (n != 1) return board_speeds;
  return channels.file().serial_clock_is_2_4576_mhz() ? speeds_at_2_4576_mhz : speeds_at_1_9968_mhz;
}

// The speeds as right-aligned numbers, then "手動入力": a chosen speed is read
// back from its text; a speed typed in is stored as it is.
void choose_speed(toolkit::Toolkit& toolkit, store::ChannelRecords& channels, int n) {
  std::vector<std::string> items;
  for (long speed : offered_speeds(channels, n)) items.push_back(store::format("%8ld", speed));
  items.push_back("手動入力");
  // Taken after "手動入力" is appended, so the count is also that line's item number: 11 after the ten
  // board speeds, 7 after the six speeds of channel 1.
  const int manual = static_cast<int>(items.size());
  SetupMenu menu(toolkit);
  menu.set_position(31, 9);
  for (const std::string& item : items) menu.add_line(item);
  const int chosen = menu.run_for_item_number();
  ChannelRecord& channel = channels[n];
  if (chosen == manual) {
    // A negative number is no speed: it is ignored and the speed stays as it
    // was, like any other entry the field cannot hold, rather than stored as
    // the huge unsigned value it would turn into.
    const auto entry = enter_long_number(toolkit, 40, 18, chosen + 8, -1);
    // Nothing entered leaves the speed alone. The field was preset with -1, so it opens empty
    // instead of showing the current speed.
    if (entry && *entry >= 0) channel.dte_speed = static_cast<std::uint32_t>(*entry);
  } else if (chosen != -1) {
    // Item numbers start at 1 and the vector at 0. On a board channel item 3 reads `items[2]`, "
    // 9600"; `strtol` skips the padding and gives 9600.
    channel.dte_speed = static_cast<std::uint32_t>(
        std::strtol(items[static_cast<std::size_t>(chosen - 1)].c_str(), nullptr, 10));
  }
  menu.close();
}

void choose_init_command(toolkit::Toolkit& toolkit, store::ChannelRecords& channels, int n) {
  ChannelRecord& channel = channels[n];
  SetupMenu menu(toolkit);
  menu.set_position(15, 11);
  menu.add_line("他チャンネルの初期化コマンドからコピー");
  menu.add_line("直接入力");
  const int chosen = menu.run_for_item_number();
  if (chosen == 1) {
    std::vector<std::string> lines;
    // Channels are listed from 1 without gaps, the current one included, so the item chosen below
    // is the number of the channel to copy from.
    for (int m = 1; m <= store::kChannelCount; ++m)
      lines.push_back(store::format("%d: %s", m, channels[m].init_command.str().c_str()));
    const int from = choose(toolkit, 18, 13, lines);
    if (from != -1) {
      // The command is copied out first because the operator may pick the channel being edited;
      // source and target are then the same field, and the assignment leaves it as it was.
      const std::string command = channels[from].init_command.str();
      channel.init_command.assign(command);
    }
  } else if (chosen == 2) {
    // The field opens with the present command. Cancelling it or leaving it empty gives no entry,
    // so a command cannot be cleared from here.
    if (auto entry = enter_text(toolkit, init_command_columns, 18, 14, channel.init_command.view()))
      channel.init_command.assign(*entry);
  }
  menu.close();
}

// A modem command typed in: the field starts with the command.
template <std::size_t W>
void edit_command(toolkit::Toolkit& toolkit, store::FixedText<W>& command, int y) {
  // `W`, the capacity of the stored text, is deduced from the field passed in, while the width
  // typed into is `command_columns` for each command edited this way.
  if (auto entry = enter_text(toolkit, command_columns, 31, y, command.view()))
    command.assign(*entry);
}

// Any value above the highest level reads as "禁止", not just `kProhibitedLevel`, so `level_name` is
// not asked for a level beyond its range.
const char* level_text(std::int16_t level) {
  return level > store::kHighestLevel ? "禁止" : store::level_name(level);
}

// Levels 1-7 and "禁止" (8), the cursor on the current value.
void choose_level_with_prohibition(toolkit::Toolkit& toolkit, int item, std::int16_t& level) {
  std::vector<std::string> items;
  for (int l = 1; l <= store::kHighestLevel; ++l) items.emplace_back(store::level_name(l));
  items.emplace_back("禁止");
  // A stored value above the range is brought back to the "禁止" line: 12, say, puts the cursor on
  // item 8. The record itself changes only if the operator then chooses an item.
  const int current = level > store::kHighestLevel ? store::kProhibitedLevel : level;
  // The list opens on a row that follows the line it belongs to: items 3 and 4 of the operation
  // mode screen give rows 9 and 10.
  const int chosen = choose(toolkit, 31, item + 6, items, {.current_item = current});
  // Items were added in level order, so the item number is the level to store, with "禁止" last as
  // 8.
  if (chosen != -1) level = static_cast<std::int16_t>(chosen);
}

std::string in_use_line(const ChannelRecord& channel) {
  return std::string("使用状況         : ") + (channel.in_use ? "使用する  " : "使用しない");
}

}  // namespace

// The record decides the menu's length: `build` adds one line for an unused channel and four for
// one in use. The item numbers in the switch depend on the order in which `build` adds the lines,
// so the two must be changed together.
void run_channel_menu(toolkit::Toolkit& toolkit, store::ChannelRecords& channels, int n) {
  ChannelRecord& channel = channels[n];
  SetupMenu menu(toolkit, store::format("チャンネル %d", n));
  menu.set_position(9, 5);
  auto build = [&] {
    menu.add_line(in_use_line(channel));
    // Without the other three lines, items 2 to 4 cannot be chosen, so the screens behind them
    // open only for a channel in use.
    if (!channel.in_use) return;
    menu.add_line("ＲＳ設定");
    menu.add_line("使用許可時間");
    menu.add_line("動作モード");
  };
  build();
  for (;;) {
    const int chosen = menu.run_for_item_number();
    if (chosen == -1) break;
    switch (chosen) {
      case 1:
        // Any non-zero value counts as in use, and the flip stores exactly 0 or 1.
        channel.in_use = channel.in_use ? 0 : 1;
        break;
      case 2:
        run_serial_screen(toolkit, channels, n);
        break;
      case 3:
        run_usable_hours_screen(toolkit, channel);
        break;
      case 4:
        run_operation_mode_screen(toolkit, channel);
        break;
    }
    // The window is closed before its lines change, as switching the use on or off takes it from
    // one line to four or back. `clear_lines` notes the cursor's line, so `restore_position` has
    // to follow the rebuild.
    menu.close();
    menu.clear_lines();
    build();
    menu.restore_position();
  }
  menu.close();
}

// Eight settings whose input fields and menus open at fixed rows equal to the item number plus 7:
// item 3, the reset command, edits at row 10, and item 5 at row 12. A setting inserted in between
// shifts the later lines, so the rows given to their fields must move too. The modem commands show
// "設定不要" on a direct connection but keep their stored text, which reappears when the channel goes
// back to a modem.
void run_serial_screen(toolkit::Toolkit& toolkit, store::ChannelRecords& channels, int n) {
  ChannelRecord& channel = channels[n];
  SettingsScreen screen(toolkit, "ＲＳ設定", 12, 6);
  screen.add_setting({[&channel] {
                        return std::string("接続方式         : ") +
                               (channel.direct ? "ダイレクト接続" : "モデム接続    ") +
                               std::string(32, ' ');
                      },
                      [&channel](int) { channel.direct = channel.direct ? 0 : 1; }});
  // `choose_speed` gets all the records and the number, not just this channel, because the speeds
  // on offer depend on both the channel number and the clock held with the records.
  screen.add_setting({[&channel] {
                        return store::format("端末固定速度     : %ld",
                                             static_cast<long>(channel.dte_speed));
                      },
                      [&toolkit, &channels, n](int) { choose_speed(toolkit, channels, n); }});
  // The connection is tested again each time the line is drawn or chosen, so a flip of the first
  // setting takes effect on the next rebuild.
  screen.add_setting(
      {[&channel] {
         return "リセットコマンド : " +
                (channel.direct ? std::string("設定不要") : channel.reset_command.str());
       },
       [&toolkit, &channel](int) {
         if (channel.direct)
           toolkit::show_notice(toolkit, "ダイレクト接続の場合、リセットコマンドは設定不要です");
         else
           edit_command(toolkit, channel.reset_command, 10);
       }});
  screen.add_setting(
      {[&channel] {
         return "初期化コマンド   : " +
                (channel.direct ? std::string("設定不要") : channel.init_command.str());
       },
       [&toolkit, &channels, &channel, n](int) {
         // On a direct connection a notice replaces the menu, so the stored command can be neither
         // typed over nor copied over.
         if (channel.direct)
           toolkit::show_notice(toolkit, "ダイレクト接続の場合、初期化コマンドは設定不要です");
         else
           choose_init_command(toolkit, channels, n);
       }});
  screen.add_setting(
      {[&channel] {
         return "アンサーコマンド : " +
                (channel.direct ? std::string("設定不要") : channel.answer_command.str());
       },
       [&toolkit, &channel](int) {
         if (channel.direct)
           toolkit::show_notice(toolkit, "ダイレクト接続の場合、アンサーコマンドは設定不要です");
         else
           edit_command(toolkit, channel.answer_command, 12);
       }});
  // The time-out is not used on a direct connection, but stays editable.
  screen.add_setting({[&channel] {
                        return channel.direct
                                   ? std::string("タイムアウト     : 設定不要")
                                   : store::format("タイムアウト     : %d", channel.timeout);
                      },
                      [&toolkit, &channel](int) {
                        // The field is three columns wide, so what is typed fits the 16-bit member
                        // and the cast loses nothing.
                        if (auto entry = enter_number(toolkit, 3, 31, 13, channel.timeout))
                          channel.timeout = static_cast<std::int16_t>(entry->value);
                      }});
  // Pointers to members let one loop body serve both waiting times; each pattern is paired with
  // the field it shows.
  const std::pair<const char*, std::int16_t store::ChannelImage::*> waits[] = {
      {"初期化待ち時間   : %d", &store::ChannelImage::init_wait},
      {"コネクト待ち時間 : %d", &store::ChannelImage::connect_wait},
  };
  // Continues the row rule above: these are items 7 and 8, with their fields at rows 14 and 15.
  int y = 14;
  for (const auto& [pattern, field] : waits) {
    // The lambdas outlive this pass of the loop. Capturing `seconds` by reference reaches the
    // member in the record, while `pattern` and `y` are copied, since `y` moves on before the
    // lambda runs.
    std::int16_t& seconds = channel.*field;
    screen.add_setting({[pattern, &seconds] { return store::format(pattern, seconds); },
                        [&toolkit, &seconds, y](int) {
                          if (auto entry = enter_number(toolkit, 3, 31, y, seconds))
                            seconds = static_cast<std::int16_t>(entry->value);
                        }});
    ++y;
  }
  screen.run();
}

void run_usable_hours_screen(toolkit::Toolkit& toolkit, store::ChannelRecord& channel) {
  SettingsScreen screen(toolkit, "使用時間", 9, 5);
  // Twenty-four lines may be more than the terminal can show, so the window's height is held to
  // two rows less than the work area.
  screen.set_maximum_size(80, toolkit.work_rows() - 2);
  for (int hour = 0; hour < hours_per_day; ++hour) {
    // Bit n stands for the hour that starts at n:00. Hour 9 gives 1 << 9 = 200h, and choosing
    // "09:00 - 09:59" flips that bit and leaves the other hours as they are.
    const std::uint32_t bit = 1u << hour;
    screen.add_setting({[hour, bit, &channel] {
                          return store::format("%02d:00 - %02d:59  : ", hour, hour) +
                                 ((channel.use_hours & bit) ? "○" : "×");
                        },
                        [bit, &channel](int) { channel.use_hours ^= bit; }});
  }
  screen.run();
}

// Two flags that flip when chosen, then two levels picked from a list. The levels must stay behind
// the flags as items 3 and 4, because their list takes its row from the item number.
void run_operation_mode_screen(toolkit::Toolkit& toolkit, store::ChannelRecord& channel) {
  SettingsScreen screen(toolkit, "動作モード", 9, 5);
  screen.add_setting({[&channel] {
                        return std::string("チャット                         : ") +
                               (channel.chat_allowed ? "許可    " : "禁止    ");
                      },
                      [&channel](int) { channel.chat_allowed = channel.chat_allowed ? 0 : 1; }});
  screen.add_setting(
      {[&channel] {
         return std::string("ファイルダウン                   : ") +
                (channel.filedown_allowed ? "許可" : "禁止");
       },
       [&channel](int) { channel.filedown_allowed = channel.filedown_allowed ? 0 : 1; }});
  const std::pair<const char*, std::int16_t store::ChannelImage::*> levels[] = {
      {"規制時間チャット許可レベル       : ", &store::ChannelImage::rest_chat_level},
      {"規制時間ファイルダウン許可レベル : ", &store::ChannelImage::rest_filedown_level},
  };
  for (const auto& [label, field] : levels) {
    // Bound to the record's own member, so the line shows the new level on the rebuild after the
    // choice.
    std::int16_t& level = channel.*field;
    screen.add_setting(
        {[label, &level] { return std::string(label) + level_text(level); },
         [&toolkit, &level](int item) { choose_level_with_prohibition(toolkit, item, level); }});
  }
  screen.run();
}

}  // namespace setup
