// The channel settings editor through its keys: the three load outcomes, the
// list, the channel menu, the serial settings with the speed and init command
// menus, the usable hours and the operation mode, and what is saved.
#include "setup/channel_editor.h"

#include <filesystem>

#include "setup_fixture.h"

namespace setup_testing {
namespace {

using testing_support::read_fixture;

// Channel n, counted from 1, starts at byte (n - 1) * 256 of CHANNEL.BIN, so ten channels make
// 2560 bytes.
constexpr std::size_t record_size = 256;

// Each test first queues its keys and marks, then run_editor plays them, and only afterwards are
// the marked screens and the saved file read. Files and environment variables must therefore be in
// place before run_editor.
class ChannelEditorTest : public SetupTest {
 protected:
  void run_editor() {
    channels_.name_file();  // reads the serial clock, as at program start
    run([this] {
      setup::ChannelEditor editor(*toolkit_, channels_);
      editor.prepare();
      editor.run();
    });
  }
  // Opens channel n's menu from the list and puts it in use.
  void open_channel_in_use(int n) {
    // The list starts on channel 1, so channel 3 takes two steps down. The second [RET] toggles
    // the use line, so the channel must be unused beforehand; otherwise this would switch it off.
    for (int i = 1; i < n; ++i) keys("[DOWN]");
    keys("[RET] [RET]");
  }
  std::string record(const std::string& file, int n) const {
    return file.substr(static_cast<std::size_t>(n - 1) * record_size, record_size);
  }
  // Writes the low byte first, so 8 becomes 08 00; bits above the lowest 16 are dropped. The file
  // must already reach past the offset, since nothing here extends it.
  void set_u16(std::string& file, int n, std::size_t offset, unsigned value) {
    const std::size_t at = static_cast<std::size_t>(n - 1) * record_size + offset;
    file[at] = static_cast<char>(value & 0xFF);
    file[at + 1] = static_cast<char>(value >> 8);
  }

  // Serves both as the starting file and as the expected content of records a test leaves alone.
  std::string defaults_ = read_fixture("channel_defaults.BIN");
  store::ChannelRecords channels_;
};

TEST_F(ChannelEditorTest, MissingFileIsAnnouncedAndSavedWithTheDefaults) {
  mark("error");
  // The message waits for a key, so [RET] has to come before the list can be marked.
  keys("[RET]");
  mark("list");
  keys("[ESC] Y");
  run_editor();
  EXPECT_TRUE(
      screen_at("error").shows("チャンネル設定ファイル CHANNEL.BIN が無いので、新しく作ります"));
  const Snapshot& list = screen_at("list");
  EXPECT_EQ(list.row(4, 6, 19), "+- チャンネル "_sjis) << list.utf8();
  // Channel n is on row 4 + n, and full-width characters take two columns. Channel 10 needs one
  // column more for its second digit, hence 57 instead of 56 as its last column.
  EXPECT_EQ(list.row(5, 7, 56), "チャンネル 1 : 使用しない                         "_sjis);
  EXPECT_EQ(list.row(14, 7, 57), "チャンネル 10 : 使用しない                         "_sjis);
  EXPECT_EQ(read_home_file("CHANNEL.BIN"), defaults_);
}

TEST_F(ChannelEditorTest, ShortFileLoadsItsRecordsAndSavesAllTen) {
  const std::string varied = read_fixture("channel_varied.BIN");
  // Three records are 768 bytes. The save must keep them unchanged and fill channels 4 to 10 from
  // the defaults.
  write_home_file("CHANNEL.BIN", varied.substr(0, 3 * record_size));
  mark("error");
  keys("[RET] [ESC] Y");
  run_editor();
  EXPECT_TRUE(screen_at("error").shows(
      "チャンネル設定ファイル CHANNEL.BIN が途中までしか無いので、追加します"));
  const std::string saved = read_home_file("CHANNEL.BIN");
  ASSERT_EQ(saved.size(), 10 * record_size);
  EXPECT_EQ(saved.substr(0, 3 * record_size), varied.substr(0, 3 * record_size));
  EXPECT_EQ(saved.substr(3 * record_size), defaults_.substr(3 * record_size));
}

// A damaged record keeps the message; the whole ones after it are shown as
// they are saved, only the damaged one takes the defaults.
TEST_F(ChannelEditorTest, DamagedRecordTakesTheDefaultsAndTheOnesAfterItAreShownAsSaved) {
  std::string file = read_fixture("channel_varied.BIN");
  set_u16(file, 2, 252, 0x27);  // a wrong first marker
  write_home_file("CHANNEL.BIN", file);
  mark("error");
  keys("[RET]");
  mark("list");
  keys("[ESC] Y");
  run_editor();
  EXPECT_TRUE(screen_at("error").shows(
      "チャンネル設定ファイル CHANNEL.BIN が途中までしか無いので、追加します"));
  const Snapshot& list = screen_at("list");
  EXPECT_EQ(list.row(6, 7, 56), "チャンネル 2 : 使用しない                         "_sjis);
  EXPECT_EQ(list.row(7, 7, 56), "チャンネル 3 : 使用する   38400bps  モデム接続    "_sjis)
      << list.utf8();
  const std::string saved = read_home_file("CHANNEL.BIN");
  for (int n = 1; n <= 10; ++n)
    EXPECT_EQ(record(saved, n), record(n == 2 ? defaults_ : file, n)) << n;
}

// With the clock at 1.9968, channel 1 offers 20800, 41600 and 62400 where it otherwise has 19200,
// 38400 and 76800. Channel 2 keeps the usual speeds under that same clock.
TEST_F(ChannelEditorTest, SpeedsOfferedFollowTheChannelAndTheSerialClock) {
  struct Case {
    int channel;
    const char* clock;  // KZ_SERIAL_CLOCK
    std::vector<const char*> items;
  };
  const Case cases[] = {
      {1,
       nullptr,
       {"    2400", "    4800", "    9600", "   19200", "   38400", "   76800", "手動入力"}},
      {1,
       "1.9968",
       {"    2400", "    4800", "    9600", "   20800", "   41600", "   62400", "手動入力"}},
      {2,
       "1.9968",
       {"    2400", "    4800", "    9600", "   19200", "   38400", "   57600", "   76800",
        "  115200", "  230400", "  460800", "手動入力"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    // Has to be set before run_editor, which reads the clock through name_file, and ends with the
    // round so that no case sees another's value.
    testing_support::ScopedEnv clock("KZ_SERIAL_CLOCK", c.clock);
    write_home_file("CHANNEL.BIN", defaults_);
    // Every round uses the mark name "speeds" again, so the previous round's snapshots are removed
    // first.
    marks_.clear();
    open_channel_in_use(c.channel);
    keys("[DOWN] [RET] [DOWN] [RET]");  // serial settings, speed
    mark("speeds");
    keys("[ESC] [ESC] [ESC] [ESC] [ESC] N Y");
    run_editor();
    const Snapshot& speeds = screen_at("speeds");
    for (std::size_t i = 0; i < c.items.size(); ++i)
      EXPECT_EQ(speeds.row(10 + static_cast<int>(i), 32, 39), ScreenText{c.items[i]})
          << speeds.utf8();
    // The border right below the last item proves that nothing more is offered: row 17 for the 7
    // items of channel 1, row 21 for the 11 of channel 2.
    EXPECT_EQ(speeds.row(10 + static_cast<int>(c.items.size()), 31, 40), "+--------+"_sjis);
  }
}

TEST_F(ChannelEditorTest, ChosenAndTypedSpeedsAreStoredAndListed) {
  write_home_file("CHANNEL.BIN", defaults_);
  open_channel_in_use(2);
  keys("[DOWN] [RET] [DOWN] [RET] [DOWN] [DOWN] [DOWN] [RET]");  // 19200
  mark("chosen");
  // Two [ESC] lead back to the list, still on channel 2, and one step down reaches channel 3. In
  // the speed menu [F03] jumps to the last item, manual input, however many speeds come before it.
  keys("[ESC] [ESC] [DOWN] [RET] [RET] [DOWN] [RET] [DOWN] [RET] [F03] [RET]");
  mark("manual field");
  type("12345");
  keys("[RET] [ESC] [ESC]");
  mark("list");
  keys("[ESC] Y");
  run_editor();

  EXPECT_EQ(screen_at("chosen").row(8, 13, 36), "端末固定速度     : 19200"_sjis);
  EXPECT_EQ(screen_at("manual field").row(19, 18, 21), "+---"_sjis)
      << screen_at("manual field").utf8();
  const Snapshot& list = screen_at("list");
  EXPECT_EQ(list.row(6, 7, 56), "チャンネル 2 : 使用する   19200bps  モデム接続    "_sjis)
      << list.utf8();
  EXPECT_EQ(list.row(7, 7, 56), "チャンネル 3 : 使用する   12345bps  モデム接続    "_sjis);
  const std::string saved = read_home_file("CHANNEL.BIN");
  // The speed is a 32-bit number at offset 2 of the record; byte 0 is 1 for a channel in use.
  EXPECT_EQ(u32_at(record(saved, 2), 2), 19200ul);
  EXPECT_EQ(u32_at(record(saved, 3), 2), 12345ul);
  EXPECT_EQ(record(saved, 3)[0], 1);
}

TEST_F(ChannelEditorTest, DirectConnectionRefusesTheCommandsAndKeepsThem) {
  write_home_file("CHANNEL.BIN", defaults_);
  open_channel_in_use(2);
  keys("[DOWN] [RET] [RET]");  // serial settings, direct connection
  mark("direct");
  keys("[DOWN] [DOWN] [RET]");
  mark("refused");
  // The first [RET] closes the refusal. Three steps down from the reset command on row 9 lead to
  // the time-out on row 12.
  keys("[RET] [DOWN] [DOWN] [DOWN] [RET]");
  retype(2, "60");  // the time-out stays editable
  // [F02] returns to the first line, where [RET] switches back to a modem connection, so that the
  // kept values show again.
  keys("[F02] [RET]");
  mark("modem");
  keys("[ESC] [ESC] [ESC] Y");
  run_editor();

  const Snapshot& direct = screen_at("direct");
  EXPECT_EQ(direct.row(6, 12, 23), "+- ＲＳ設定 "_sjis) << direct.utf8();
  EXPECT_EQ(direct.row(7, 13, 77),
            ScreenText{"接続方式         : ダイレクト接続" + std::string(32, ' ')});
  // Only the display changes to this text; the record still holds ATZ, as the check after
  // switching back shows.
  EXPECT_EQ(direct.row(9, 13, 39), "リセットコマンド : 設定不要"_sjis);
  EXPECT_EQ(direct.row(10, 13, 39), "初期化コマンド   : 設定不要"_sjis);
  EXPECT_EQ(direct.row(12, 13, 39), "タイムアウト     : 設定不要"_sjis);
  EXPECT_EQ(direct.row(13, 13, 32), "初期化待ち時間   : 3"_sjis);
  EXPECT_TRUE(screen_at("refused").shows("ダイレクト接続の場合、リセットコマンドは設定不要です"));
  const Snapshot& modem = screen_at("modem");
  EXPECT_EQ(modem.row(9, 13, 34), "リセットコマンド : ATZ"_sjis) << modem.utf8();
  EXPECT_EQ(modem.row(12, 13, 33), "タイムアウト     : 60"_sjis);
  const std::string channel = record(read_home_file("CHANNEL.BIN"), 2);
  EXPECT_EQ(channel[1], 0);
  EXPECT_EQ(u16_at(channel, 107), 60u);
  EXPECT_EQ(text_at(channel, 6), "ATZ");
}

TEST_F(ChannelEditorTest, InitCommandIsCopiedFromAChannelOrTypedIn) {
  std::string file = defaults_;
  // Five bytes replace five, so the file keeps its size. Without the NUL the rest of the default
  // command would still follow ATZ5.
  file.replace(4 * record_size + 23, 5, "ATZ5", 5);  // channel 5, with its NUL
  write_home_file("CHANNEL.BIN", file);
  open_channel_in_use(1);
  keys("[DOWN] [RET] [DOWN] [DOWN] [DOWN] [RET]");  // serial settings, init command
  mark("init menu");
  keys("[RET]");
  mark("copy list");
  keys("[DOWN] [DOWN] [DOWN] [DOWN] [RET]");  // from channel 5
  // The three keys open the command menu, take its copy entry and pick the first line of the list,
  // channel 1. ATZ5 must survive this.
  keys("[RET] [RET] [RET]");                  // from channel 1 itself: no change
  keys("[RET] [DOWN] [RET]");
  mark("typed");
  // The field comes preset with ATZ5 and typing continues at its end, giving ATZ5X.
  type("X");
  keys("[RET]");
  mark("done");
  keys("[RET] [RET] [ESC]");  // cancelling the copy list copies nothing
  keys("[ESC] [ESC] [ESC] Y");
  run_editor();

  const Snapshot& init_menu = screen_at("init menu");
  EXPECT_EQ(init_menu.row(12, 16, 53), "他チャンネルの初期化コマンドからコピー"_sjis)
      << init_menu.utf8();
  EXPECT_EQ(init_menu.row(13, 16, 23), "直接入力"_sjis);
  const Snapshot& copy_list = screen_at("copy list");
  EXPECT_EQ(copy_list.row(14, 19, 33), "1: ATQ0E1V1S0=0"_sjis) << copy_list.utf8();
  EXPECT_EQ(copy_list.row(18, 19, 25), "5: ATZ5"_sjis);
  EXPECT_EQ(screen_at("typed").row(15, 15, 19), "|ATZ5"_sjis) << screen_at("typed").utf8();
  EXPECT_EQ(screen_at("done").row(10, 13, 36), "初期化コマンド   : ATZ5X"_sjis);
  EXPECT_EQ(text_at(record(read_home_file("CHANNEL.BIN"), 1), 23), "ATZ5X");
}

TEST_F(ChannelEditorTest, UsableHoursAndOperationMode) {
  std::string file = defaults_;
  set_u16(file, 4, 117, 8);  // downloads prohibited in restricted hours
  write_home_file("CHANNEL.BIN", file);
  open_channel_in_use(4);
  keys("[DOWN] [DOWN] [RET] [RET]");  // usable hours: hour 0 off
  mark("hours");
  keys("[ESC] [DOWN] [RET]");
  mark("mode");
  // Chat is switched off on row 6, then its level on row 8 is set to the last menu entry by [F03].
  // The last two keys open the download level on row 9.
  keys("[RET] [DOWN] [DOWN] [RET] [F03] [RET] [DOWN] [RET]");
  mark("level menu");
  keys("[F02] [RET]");
  mark("done");
  keys("[ESC] [ESC] [ESC] Y");
  run_editor();

  const Snapshot& hours = screen_at("hours");
  EXPECT_EQ(hours.row(3, 9, 19), "+- 使用時間"_sjis) << hours.utf8();
  EXPECT_EQ(hours.row(4, 10, 28), "00:00 - 00:59  : ×"_sjis);
  EXPECT_EQ(hours.row(5, 10, 28), "01:00 - 01:59  : ○"_sjis);
  const Snapshot& mode = screen_at("mode");
  EXPECT_EQ(mode.row(9, 10, 48), "規制時間ファイルダウン許可レベル : 禁止"_sjis) << mode.utf8();
  const Snapshot& level_menu = screen_at("level menu");
  // The menu row is 10 plus the stored level: guest is 1 on row 11, prohibited is 8 on row 18.
  EXPECT_EQ(level_menu.row(11, 32, 39), "ゲスト  "_sjis) << level_menu.utf8();
  EXPECT_EQ(level_menu.row(18, 32, 39), "禁止    "_sjis);
  EXPECT_EQ(level_menu.cell(32, 18).attribute, 0x20Fu);  // the cursor on the current value
  const Snapshot& done = screen_at("done");
  EXPECT_EQ(done.row(6, 10, 52), "チャット                         : 禁止    "_sjis) << done.utf8();
  EXPECT_EQ(done.row(8, 10, 48), "規制時間チャット許可レベル       : 禁止"_sjis);
  EXPECT_EQ(done.row(9, 10, 50), "規制時間ファイルダウン許可レベル : ゲスト"_sjis);
  const std::string channel = record(read_home_file("CHANNEL.BIN"), 4);
  // Bit h stands for hour h, so switching hour 0 off turns 0x00FFFFFF into 0x00FFFFFE.
  EXPECT_EQ(u32_at(channel, 109), 0x00FFFFFEul);
  EXPECT_EQ(channel[113], 0);
  EXPECT_EQ(channel[114], 1);
  EXPECT_EQ(u16_at(channel, 115), 8u);
  EXPECT_EQ(u16_at(channel, 117), 1u);
}

TEST_F(ChannelEditorTest, ChannelMenuShowsItsScreensOnlyWhileInUse) {
  write_home_file("CHANNEL.BIN", defaults_);
  keys("[DOWN] [DOWN] [DOWN] [DOWN] [DOWN] [RET]");
  mark("unused");
  keys("[RET]");
  mark("used");
  keys("[RET]");
  mark("unused again");
  keys("[ESC] [ESC] Y");
  run_editor();

  const Snapshot& unused = screen_at("unused");
  EXPECT_EQ(unused.row(5, 9, 23), "+- チャンネル 6"_sjis) << unused.utf8();
  EXPECT_EQ(unused.row(6, 10, 38), "使用状況         : 使用しない"_sjis);
  // While the channel is unused the frame closes directly under the use line, where the serial
  // settings entry otherwise stands.
  EXPECT_EQ(unused.row(7, 9, 10), "+-"_sjis);
  const Snapshot& used = screen_at("used");
  EXPECT_EQ(used.row(6, 10, 38), "使用状況         : 使用する  "_sjis) << used.utf8();
  EXPECT_EQ(used.row(7, 10, 17), "ＲＳ設定"_sjis);
  EXPECT_EQ(used.row(9, 10, 19), "動作モード"_sjis);
  EXPECT_EQ(screen_at("unused again").row(7, 9, 10), "+-"_sjis);
  // Switching the channel on and off again must leave no trace in the saved record.
  EXPECT_EQ(read_home_file("CHANNEL.BIN"), defaults_);
}

TEST_F(ChannelEditorTest, FailedSaveShowsAnErrorAndStaysInTheList) {
  // A directory under the file's name makes the save fail, since only a regular file is rewritten.
  std::filesystem::create_directory(home_file("CHANNEL.BIN"));
  keys("[RET] [ESC] Y");
  mark("failed");
  keys("[RET]");
  mark("list");
  // The list must still accept keys after the error. N declines the save this time, as another
  // attempt would meet the same directory.
  keys("[ESC] N Y");
  run_editor();
  EXPECT_TRUE(screen_at("failed").shows("CHANNEL.BIN は通常のファイルではないので書き換えません"))
      << screen_at("failed").utf8();
  EXPECT_TRUE(screen_at("list").shows("チャンネル 1 : 使用しない"));
}

}  // namespace
}  // namespace setup_testing
