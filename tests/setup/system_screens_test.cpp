// Each screen of the system editor changed through its keys: the lines it
// shows and the bytes of the KZ.BIN saved afterwards.
#include "setup/system_editor.h"
#include "setup_fixture.h"

namespace setup_testing {
namespace {

using testing_support::read_fixture;

// Nothing runs until save(): a test first queues the keys and marks of its screen, save() adds the
// keys for leaving and runs the whole script, and screen_at() is useful only after that. The file
// is then checked at fixed byte offsets.
class SystemScreensTest : public SetupTest {
 protected:
  SystemScreensTest() { write_home_file("KZ.BIN", fresh_); }

  // Opens screen `item` of the editor's menu; the caller queues the keys for
  // the screen; `save` leaves it and saves, and returns the file.
  void open_screen(int item) {
    for (int i = 1; i < item; ++i) keys("[DOWN]");
    keys("[RET]");
  }
  std::string save() {
    // The first ESC closes the screen, the second leaves the menu and raises the save question.
    // The count is right only from the screen's own list, so a test has to close its fields and
    // menus first.
    keys("[ESC] [ESC] Y");
    run([this] {
      setup::SystemEditor editor(*toolkit_, system_);
      editor.prepare();
      editor.run();
    });
    return read_home_file("KZ.BIN");
  }

  std::string fresh_ = read_fixture("fresh_KZ.BIN");
  store::SystemRecord system_;
};

TEST_F(SystemScreensTest, NamesIdentifiersAndSecondPassword) {
  open_screen(1);
  keys("[RET]");
  mark("netname field");
  type("ＫＺネット");
  keys("[RET] [DOWN] [RET]");
  retype(5, "ADMIN");
  keys("[DOWN] [RET]");
  retype(5, "");  // an empty entry keeps the identifier
  keys("[DOWN] [DOWN] [RET]");
  type("ABCDEFG");  // 7 bytes
  keys("[RET]");
  mark("short");
  keys("[RET] [RET]");
  // Length is counted in bytes: four full-width characters of two bytes reach the minimum of 8.
  type("ＡＢＣＤ");  // 8 bytes
  keys("[RET]");
  mark("stored");
  const std::string saved = save();

  EXPECT_EQ(screen_at("netname field").row(7, 26, 28), "+--"_sjis);
  EXPECT_TRUE(screen_at("short").shows("第２パスワードは８文字以上必要です"));
  const Snapshot& stored = screen_at("stored");
  EXPECT_EQ(stored.row(6, 10, 36), "ネット名       : ＫＺネット"_sjis) << stored.utf8();
  EXPECT_EQ(stored.row(10, 10, 44), "第２パスワード : ********          "_sjis);
  EXPECT_EQ(text_at(saved, 4), "ＫＺネット");
  // The identifiers lie 9 bytes apart, at 414, 423 and 432, and the second password follows at
  // 441.
  EXPECT_EQ(text_at(saved, 414), "ADMIN");
  EXPECT_EQ(text_at(saved, 423), "GUEST");
  EXPECT_EQ(text_at(saved, 432), "ZOAN");
  EXPECT_EQ(text_at(saved, 441), "ＡＢＣＤ");
}

// The field offers 48 of the net name's 64 bytes: accepting it unchanged must
// not cut the name.
TEST_F(SystemScreensTest, LongNetNameSurvivesAnUnchangedEntry) {
  // 40 + 8 * 2 = 56. Cut to 48 bytes, the name would end after ＬＯＮＧ.
  const std::string name = std::string(40, 'N') + "ＬＯＮＧＮＡＭＥ";  // 56 bytes
  // Replaces as many bytes as it inserts, so the offsets behind the name stay put; the constructor
  // has already written the file, hence the second write.
  fresh_.replace(4, name.size(), name);
  write_home_file("KZ.BIN", fresh_);
  open_screen(1);
  keys("[RET] [RET]");
  const std::string saved = save();
  EXPECT_EQ(text_at(saved, 4), name);
}

TEST_F(SystemScreensTest, DirectoriesAreStoredWithoutTrailingBackslashButTheRoot) {
  open_screen(2);
  keys("[RET]");
  retype(10, "C:\\");
  keys("[DOWN] [RET]");
  retype(10, "C:\\DATA\\");
  mark("done");
  const std::string saved = save();
  EXPECT_EQ(screen_at("done").row(6, 10, 33), "外部ヘルプ         : C:\\"_sjis);
  // Entries are 69 bytes apart: 69, 138, 207. The third was not opened and keeps its value.
  EXPECT_EQ(text_at(saved, 69), "C:\\");
  EXPECT_EQ(text_at(saved, 138), "C:\\DATA");
  EXPECT_EQ(text_at(saved, 207), "A:\\KZ\\TEXT");
}

TEST_F(SystemScreensTest, MemoLinesAreSetButNeverEmptied) {
  open_screen(3);
  keys("[RET]");
  type("ABC");
  keys("[RET] [RET]");
  retype(3, "");
  keys("[DOWN] [DOWN] [RET]");
  type("メモ");
  keys("[RET]");
  mark("done");
  const std::string saved = save();
  EXPECT_EQ(screen_at("done").row(8, 10, 17), "2 : メモ"_sjis);
  EXPECT_EQ(text_at(saved, 460), "ABC");
  EXPECT_EQ(text_at(saved, 460 + 35), "");
  EXPECT_EQ(text_at(saved, 460 + 70), "メモ");
}

TEST_F(SystemScreensTest, ConnectionTimesTakeZeroOnlyWhenTypedAsZero) {
  open_screen(4);
  keys("[RET]");
  retype(2, "0");
  mark("zero");
  keys("[DOWN] [RET]");
  mark("hint");
  retype(2, "AB");  // letters change nothing
  keys("[DOWN] [RET]");
  retype(2, "-0");  // reads as 0 without being typed as 0
  keys("[DOWN] [RET]");
  retype(2, "90");
  const std::string saved = save();

  const Snapshot& zero = screen_at("zero");
  EXPECT_EQ(zero.row(5, 9, 19), "+- 接続時間"_sjis) << zero.utf8();
  EXPECT_EQ(zero.row(6, 10, 39), "ＩＤ抹消 (通常時間) : 制限無し"_sjis);
  EXPECT_EQ(zero.row(7, 10, 37), "         (規制時間) :   30分"_sjis);
  // The hint is drawn on the line being edited, row 7, with the field's frame right under it on
  // row 8.
  const Snapshot& hint = screen_at("hint");
  EXPECT_EQ(hint.row(7, 34, 78), " 制限無しに設定する場合は 0 を入力して下さい "_sjis)
      << hint.utf8();
  EXPECT_EQ(hint.row(8, 33, 38), "+----+"_sjis);
  // Values are two bytes each, in the order of the lines. Of the four, the first became 0 and the
  // last 90; the letters and -0 left 30 and 60 as they were.
  EXPECT_EQ(u16_at(saved, 810), 0u);
  EXPECT_EQ(u16_at(saved, 812), 30u);
  EXPECT_EQ(u16_at(saved, 814), 60u);
  EXPECT_EQ(u16_at(saved, 816), 90u);
}

TEST_F(SystemScreensTest, RestrictedHoursFlipAndScroll) {
  open_screen(5);
  keys("[DOWN] [DOWN] [DOWN] [RET] [F03] [RET]");
  mark("last");
  const std::string saved = save();
  const Snapshot& last = screen_at("last");
  EXPECT_EQ(last.row(3, 9, 19), "+- 規制時間"_sjis) << last.utf8();
  EXPECT_EQ(last.row(23, 10, 30), "23:00 - 23:59  :     "_sjis);
  // Twenty hours fit in rows 4 to 23, so with the cursor on 23:00 the list starts at 04:00.
  EXPECT_EQ(last.row(4, 10, 30), "04:00 - 04:59  :     "_sjis);
  // One bit for an hour, bit 0 for 00:00: 0x0060000F has bits 0 to 3, 21 and 22. The keys set bit
  // 3 and cleared bit 23.
  EXPECT_EQ(u32_at(saved, 842), 0x0060000Ful);
}

TEST_F(SystemScreensTest, NoInputSecondsAndSwitches) {
  open_screen(6);
  keys("[RET]");
  retype(3, "600");
  keys("[DOWN] [RET]");
  mark("done");
  const std::string saved = save();
  EXPECT_EQ(screen_at("done").row(6, 10, 31), "切断秒数       :  600 "_sjis);
  EXPECT_EQ(screen_at("done").row(7, 10, 36), "ホスト         : 切断する  "_sjis);
  EXPECT_EQ(u16_at(saved, 846), 600u);
  EXPECT_EQ(saved[848], 1);
  EXPECT_EQ(saved[849], 0);
}

TEST_F(SystemScreensTest, GuestPointerSignUpLevelAndEscape) {
  open_screen(7);
  keys("[RET]");
  mark("pointer menu");
  keys("[RET]");
  mark("first");
  // F03 goes to the last entry, 手動入力, which opens a field for the number of days.
  keys("[RET] [F03] [RET]");
  type("12");
  keys("[RET] [DOWN] [RET]");
  mark("level menu");
  // From 新入会員 on row 10 five steps reach シスオペ, stored as 7; the last DOWN and RET flip the ESC
  // line.
  keys("[DOWN] [DOWN] [DOWN] [DOWN] [DOWN] [RET] [DOWN] [RET]");
  mark("done");
  const std::string saved = save();

  const Snapshot& pointer_menu = screen_at("pointer menu");
  EXPECT_EQ(pointer_menu.row(8, 40, 47), "  先頭  "_sjis) << pointer_menu.utf8();
  EXPECT_EQ(pointer_menu.row(11, 40, 47), " 2日前  "_sjis);
  EXPECT_EQ(pointer_menu.row(19, 40, 47), "手動入力"_sjis);
  EXPECT_EQ(screen_at("first").row(6, 10, 42), "ゲストアクセスポインタ位置 : 先頭"_sjis);
  const Snapshot& level_menu = screen_at("level menu");
  EXPECT_EQ(level_menu.row(9, 40, 47), "ゲスト  "_sjis) << level_menu.utf8();
  EXPECT_EQ(level_menu.cell(40, 10).attribute, 0x20Fu);  // the cursor on 新入会員
  const Snapshot& done = screen_at("done");
  EXPECT_EQ(done.row(6, 10, 44), "ゲストアクセスポインタ位置 : 12日前"_sjis);
  EXPECT_EQ(done.row(7, 10, 46), "サインアップ直後のレベル   : シスオペ"_sjis);
  EXPECT_EQ(done.row(8, 10, 64), "ゲストアクセスでのＥＳＣ   : 使用しない                "_sjis);
  EXPECT_EQ(u16_at(saved, 851), 12u);
  EXPECT_EQ(u16_at(saved, 853), 7u);
  EXPECT_EQ(u16_at(saved, 913), 1u);
}

TEST_F(SystemScreensTest, EveryLogSwitchFlips) {
  open_screen(8);
  for (int line = 1; line <= 8; ++line) keys("[RET] [DOWN]");
  mark("done");
  const std::string saved = save();
  EXPECT_EQ(screen_at("done").row(6, 10, 35), "システムログ         : OFF"_sjis);
  EXPECT_EQ(screen_at("done").row(7, 10, 35), "システムアクセスログ : ON "_sjis);
  // The eight switches end up in two forms: six have a byte of their own, of which 893, the system
  // log, was on and is now 0; two share a word as bits 2 and 3, together 0x0C.
  for (std::size_t offset : {855, 858, 859, 860, 894}) EXPECT_EQ(saved[offset], 1) << offset;
  EXPECT_EQ(saved[893], 0);
  EXPECT_EQ(u16_at(saved, 905), 0x0Cu);  // signuplog and changedatalog
}

TEST_F(SystemScreensTest, OperationLineCountsSwitchesAutomaticWriteAndMailOptimisation) {
  open_screen(9);
  keys("[RET]");
  retype(3, "1000");
  keys("[DOWN] [RET]");
  retype(3, "50");
  keys("[DOWN] [RET] [DOWN] [DOWN] [RET] [DOWN] [DOWN]");
  mark("unchecked");
  // The first RET opens nothing; UP and RET switch the check on, DOWN and RET then open the count.
  keys("[RET] [UP] [RET] [DOWN] [RET]");  // the count only once the check is on
  retype(1, "300");                       // ignored: 256 or more
  keys("[RET]");
  retype(1, "12");
  keys("[F03] [RET]");
  mark("mail menu");
  keys("[RET]");
  mark("none");
  keys("[RET] [F03] [RET]");
  mark("done");
  const std::string saved = save();

  EXPECT_EQ(screen_at("unchecked").row(12, 10, 46), "データ確認自動書込         : 設定不要"_sjis)
      << screen_at("unchecked").utf8();
  const Snapshot& mail_menu = screen_at("mail menu");
  EXPECT_EQ(mail_menu.row(4, 45, 54), "最適化なし"_sjis) << mail_menu.utf8();
  EXPECT_EQ(mail_menu.row(5, 45, 54), "00:00     "_sjis);
  EXPECT_EQ(screen_at("none").row(16, 10, 42), "自動メール最適化           : なし"_sjis);
  const Snapshot& done = screen_at("done");
  EXPECT_EQ(done.row(10, 10, 42), "オンラインサインアップ     : 禁止"_sjis) << done.utf8();
  EXPECT_EQ(done.row(12, 10, 41), "データ確認自動書込         :  12"_sjis);
  EXPECT_EQ(done.row(16, 10, 43), "自動メール最適化           : 23:00"_sjis);
  EXPECT_EQ(u16_at(saved, 856), 1000u);
  EXPECT_EQ(u16_at(saved, 903), 50u);
  EXPECT_EQ(saved[865], 1);
  EXPECT_EQ(saved[866], 0);
  EXPECT_EQ(u16_at(saved, 905), 0x03u);  // online sign-up forbidden, data check
  EXPECT_EQ(u16_at(saved, 907), 12u);
  // An hour is stored plus one: 23:00 gives 24, its place in the menu counted from 0 with 最適化なし
  // first.
  EXPECT_EQ(u16_at(saved, 986), 24u);
}

TEST_F(SystemScreensTest, InternalDisplaySwitches) {
  open_screen(10);
  keys("[DOWN] [RET]");
  const std::string saved = save();
  EXPECT_EQ(saved[861], 1);
  EXPECT_EQ(saved[862], 0);
  EXPECT_EQ(saved[863], 1);
}

TEST_F(SystemScreensTest, UserDefaultsCycleBackIntoRange) {
  fresh_[867] = 5;  // no such news mode
  write_home_file("KZ.BIN", fresh_);
  open_screen(11);
  mark("out of range");
  // One RET takes the invalid mode 5 to 0, not to 6; three RETs on row 8 bring byte 869 to 3. The
  // last two flips are single bits in bytes 870 and 988.
  keys("[RET] [DOWN] [DOWN] [RET] [RET] [RET] [DOWN] [DOWN] [RET] [F03] [RET]");
  mark("done");
  const std::string saved = save();

  EXPECT_EQ(screen_at("out of range").row(6, 10, 50),
            ScreenText{"ニュース                     : " + std::string(10, ' ')});
  const Snapshot& done = screen_at("done");
  EXPECT_EQ(done.row(6, 10, 48), "ニュース                     : 時間連続"_sjis) << done.utf8();
  EXPECT_EQ(done.row(8, 10, 70),
            "新着ファイル一覧バッチ登録   : 全ボードの全ファイルを自動登録"_sjis);
  EXPECT_EQ(done.row(10, 10, 50), "メッセージツリーで下階層     : 表示しない"_sjis);
  EXPECT_EQ(saved[867], 0);
  EXPECT_EQ(saved[869], 3);
  EXPECT_EQ(saved[870], 0x02);
  EXPECT_EQ(saved[988], 0x01);
}

TEST_F(SystemScreensTest, ColoursAreDrawnInThemselvesAndChosenFromTheColourMenu) {
  open_screen(12);
  mark("screen");
  keys("[DOWN] [RET]");
  mark("menu");
  // The menu opens on its first colour, 1 on row 7, though the line's own is 15; three steps reach
  // 4 on row 10.
  keys("[DOWN] [DOWN] [DOWN] [RET]");
  mark("done");
  const std::string saved = save();

  const Snapshot& shown = screen_at("screen");
  EXPECT_EQ(shown.row(6, 10, 13), "ＫＺ"_sjis) << shown.utf8();
  // A line is drawn in the colour it sets, and the cursor flips bit 0x200: 6 becomes 0x206.
  EXPECT_EQ(shown.cell(10, 6).attribute, 6u ^ 0x200u);  // cl_kz under the cursor
  EXPECT_EQ(shown.cell(10, 7).attribute, 15u);          // cl_ver
  EXPECT_EQ(shown.cell(10, 14).attribute, 14u);         // cl_connect
  const Snapshot& menu = screen_at("menu");
  EXPECT_EQ(menu.row(6, 12, 17), "+- 色 "_sjis) << menu.utf8();
  EXPECT_EQ(menu.row(10, 13, 18), "  赤  "_sjis);
  EXPECT_EQ(menu.cell(13, 7).attribute, 1u ^ 0x200u);
  EXPECT_EQ(menu.cell(13, 10).attribute, 4u);
  EXPECT_EQ(screen_at("done").cell(10, 7).attribute, 4u ^ 0x200u);
  EXPECT_EQ(u16_at(saved, 877), 4u);
  EXPECT_EQ(u16_at(saved, 875), 6u);
}

}  // namespace
}  // namespace setup_testing
