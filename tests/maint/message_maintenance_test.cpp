// Removing the oldest messages of a message board: the dialog, the six
// phases, the read pointers and the rescan, on generated homes.
#include "maint/message_maintenance.h"

#include <gtest/gtest.h>

#include <cstring>

#include "maint/board_list.h"
#include "maint_fixture.h"
#include "store/format.h"

namespace maint_testing {
namespace {

constexpr int kBoard = 3;

class Pruning : public MaintTest {
 protected:
  // NEWS at place 3 with the given messages; users with pointers 0, 3, 10 and
  // 40 for it, the last one scrambled, and a blank record between them.
  void build(const std::vector<Message>& messages, bool one_line = false) {
    add_message_board(0, kBoard, "NEWS").one_line = one_line ? 1 : 0;
    add_message_board(0, 4, "OTHER");
    save_boards();
    write_messages("NEWS", messages);
    write_messages("OTHER", numbered(1, 3));
    write_users(users_);
    original_ = snapshot();
  }
  // Loads the tree as the board list does and maintains NEWS (after start
  // and the keys).
  void maintain(int board = kBoard) {
    maint::MaintenanceContext c = context();
    ASSERT_TRUE(maint::load_board_tree(c, store::BoardKind::message));
    maint::maintain_message_board(c, board);
  }
  std::string before(const std::string& path) { return original_.at(path); }
  // The header file as it was, decoded.
  std::vector<store::MessageHeader> old_headers() {
    std::vector<store::MessageHeader> headers;
    const std::string bytes = before("MESS/NEWS/MHEADER.DAT");
    for (std::size_t at = 0; at < bytes.size(); at += 256) {
      store::MessageHeader h;
      store::decode_record(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, 256),
                           h);
      headers.push_back(h);
    }
    return headers;
  }
  // ID.DAT with board 3's pointers moved back by n.
  std::string users_after(int n) {
    std::string file;
    for (User user : users_) {
      if (user.number >= 0) user.pointer = static_cast<std::int16_t>(std::max(user.pointer - n, 0));
      file += user_record(user);
    }
    return file;
  }
  // Screens that show the text, counted each time it appears anew.
  int appearances(std::string_view text) {
    int count = 0;
    bool showing = false;
    for (const auto& rows : backend_->screens) {
      bool now = false;
      for (const std::string& r : rows) now = now || r.find(text) != std::string::npos;
      if (now && !showing) ++count;
      showing = now;
    }
    return count;
  }

  // Messages 1 to 30; 5, 12 and 20 form a thread, 11 and 15 another one; 14
  // and 25 are erased.
  static std::vector<Message> thirty_messages() {
    std::vector<Message> messages = numbered(1, 30);
    messages[4] = {5, 5, 12};
    messages[11] = {12, 5, 20};
    messages[19] = {20, 5, 0};
    messages[10] = {11, 11, 15};
    messages[14] = {15, 11, 0};
    messages[13].erased = 1;
    messages[24].erased = 1;
    return messages;
  }

  std::vector<User> users_ = {
      {0, kBoard, 0}, {1, kBoard, 3}, {-2, kBoard, 7}, {3, kBoard, 10}, {4, kBoard, 40, true}};
  std::map<std::string, std::string> original_;
};

TEST_F(Pruning, RemovingTenOfThirtyThroughTheBoardList) {
  build(thirty_messages());
  start();
  std::uint16_t news_attribute = 0;
  backend_->on_render = [&](const platform::Screen& s) {
    if (s.row_text(4).find("[NEWS]") != std::string::npos && s.row_text(4).ends_with("   20|"))
      news_attribute = s.cell(2, 4).attribute;
  };
  keys("[RET] [DOWN] [RET]");  // the message list, NEWS on its second line
  enter("10");
  keys("[RET]");  // 終了しました
  keys("[ESC] Y [ESC] Y");
  ASSERT_EQ(maint::run_maintenance(*toolkit_, *records_), 0);

  // The dialog at 15,10 with its field right after the prompt.
  int dialog = screen_showing("何個のメッセージを削除しますか >");
  ASSERT_GE(dialog, 0);
  EXPECT_EQ(kept_row(dialog, 10, 15, 16), "+-"_sjis);
  EXPECT_EQ(kept_row(dialog, 11, 16, 63), " メッセージは 1番～30番 の 30個登録してあります "_sjis);
  EXPECT_EQ(kept_row(dialog, 12, 16, 48), " 何個のメッセージを削除しますか >"_sjis);
  int typed = screen_showing(">10");
  ASSERT_GE(typed, 0);
  EXPECT_EQ(kept_row(typed, 12, 47, 51), " >10 "_sjis);
  // Every phase in its window at 12,18, in order.
  int at = typed;
  for (const char* title : {"メッセージ本体移動", "ヘッダ移動", "オフセット調整", "関連調整",
                            "カウント調整", "ポインタ移動", "終了しました"}) {
    at = screen_showing(title, at);
    ASSERT_GE(at, 0) << title;
    if (std::string_view(title) != "終了しました") {
      EXPECT_EQ(kept_row(at, 18, 12, 14 + static_cast<int>(std::strlen(title))),
                ScreenText{"+- " + std::string(title)});
    }
  }
  // The rebuilt list shows the new count on the same, highlighted line.
  EXPECT_EQ(news_attribute & 0x200, 0x200);

  // The text is cut in front of message 11, and the backups hold the old files.
  const std::vector<store::MessageHeader> old = old_headers();
  const std::int32_t cut = old[10].text_offset;
  EXPECT_EQ(read("MESS/NEWS/MTEXT.DAT"), before("MESS/NEWS/MTEXT.DAT").substr(cut));
  EXPECT_EQ(read("MESS/NEWS/MTEXT.BAK"), before("MESS/NEWS/MTEXT.DAT"));
  EXPECT_EQ(read("MESS/NEWS/MHEADER.BAK"), before("MESS/NEWS/MHEADER.DAT"));
  const std::vector<store::MessageHeader> now = headers_of("NEWS");
  ASSERT_EQ(now.size(), 20u);
  for (int p = 0; p < 20; ++p) {
    store::MessageHeader expected = old[p + 10];
    expected.text_offset -= cut;
    expected.live_10 = p == 0 || p == 10 ? 9 : 0;  // 14 and 25 are erased
    expected.live_100 = expected.live_1000 = p == 0 ? 18 : 0;
    if (expected.message_number == 12) expected.back_link = 0;
    if (expected.message_number == 12 || expected.message_number == 20) expected.thread_root = 12;
    EXPECT_EQ(now[p], expected) << "position " << p;
  }
  EXPECT_EQ(read("BBS/ID.DAT"), users_after(10));
  EXPECT_EQ(records_->message_boards[kBoard].first_number, 11);
  EXPECT_EQ(records_->message_boards[kBoard].last_number, 30);
  // Nothing else changed.
  std::map<std::string, std::string> files = snapshot();
  for (const char* changed : {"MESS/NEWS/MTEXT.DAT", "MESS/NEWS/MHEADER.DAT", "MESS/NEWS/MTEXT.BAK",
                              "MESS/NEWS/MHEADER.BAK", "BBS/ID.DAT"})
    files.erase(changed);
  for (const char* same : {"MESS/NEWS/MTEXT.DAT", "MESS/NEWS/MHEADER.DAT", "BBS/ID.DAT"})
    original_.erase(same);
  EXPECT_EQ(differences(files, original_), std::vector<std::string>{});
}

TEST_F(Pruning, CountsOutsideTheRangeAskAgainAndCancelChangesNothing) {
  build(numbered(1, 30));
  start();
  for (const char* text : {"0", "-3", "99999", "ab"}) {
    enter(text);
    keys("[RET]");  // the notice
  }
  keys("[ESC]");  // cancelled
  maintain();
  EXPECT_EQ(appearances("1～30 の範囲の数を入力して下さい"), 4);
  EXPECT_EQ(appearances("何個のメッセージを削除しますか"), 5);
  EXPECT_FALSE(shown("終了しました"));
  EXPECT_EQ(differences(snapshot(), original_), std::vector<std::string>{});
}

TEST_F(Pruning, BoardsWithNothingToPruneOnlyTellSo) {
  struct Case {
    const char* what;
    int board;
    const char* box;
  };
  const Case cases[] = {
      {"tree", 5, "ツリーはメッセージメンテナンスの必要がありません"},
      {"no directory", 6, "A:\\MESS\\GONE\\MHEADER.DAT がオープンできないので異常終了します"},
      {"empty header file", 7, "メッセージは一つも登録されていません"},
  };
  add_message_board(0, 5, "TREE", true);
  add_message_board(0, 6, "GONE");
  add_message_board(0, 7, "EMPTY");
  write("MESS/TREE/NOTE.TXT", "x");
  write("MESS/EMPTY/MHEADER.DAT", "");
  build(numbered(1, 3));
  start();
  maint::MaintenanceContext c = context();
  ASSERT_TRUE(maint::load_board_tree(c, store::BoardKind::message));
  const std::map<std::string, std::string> loaded = snapshot();
  for (const Case& test : cases) {
    keys("[RET]");
    maint::maintain_message_board(c, test.board);
    EXPECT_TRUE(shown(test.box)) << test.what;
    EXPECT_EQ(backend_->pending(), 0u) << test.what << ": one box only";
  }
  EXPECT_EQ(differences(snapshot(), loaded), std::vector<std::string>{});
}

TEST_F(Pruning, RemovingEveryMessageEmptiesTheHeadersAndKeepsTheText) {
  build(numbered(1, 30));
  start();
  enter("30");
  keys("[RET]");
  maintain();
  EXPECT_TRUE(shown("終了しました"));
  EXPECT_EQ(read("MESS/NEWS/MHEADER.DAT"), "");
  EXPECT_EQ(read("MESS/NEWS/MTEXT.DAT"), before("MESS/NEWS/MTEXT.DAT"));
  EXPECT_EQ(read("BBS/ID.DAT"), users_after(30));
  const store::MessageBoardRecord& news = records_->message_boards[kBoard];
  EXPECT_EQ(news.first_number, 0);
  EXPECT_EQ(news.last_number, 0);
  EXPECT_EQ(news.last_position, -1);
}

// A header file cut inside its last record: that part record is no message,
// so its bytes (here an offset far outside MTEXT.DAT) never stop the run; it
// moves with the kept records, as far as it goes.
TEST_F(Pruning, APartLastHeaderRecordIsNoMessage) {
  build(numbered(1, 30));
  write("MESS/NEWS/MHEADER.DAT", read("MESS/NEWS/MHEADER.DAT") + std::string(100, '\xFF'));
  original_ = snapshot();
  start();
  enter("10");
  keys("[RET]");
  maintain();
  EXPECT_TRUE(shown("終了しました"));
  EXPECT_FALSE(shown("の外にあるので中止します"));
  EXPECT_EQ(read("MESS/NEWS/MHEADER.DAT").size(), 20u * 256 + 100);
  EXPECT_EQ(read("MESS/NEWS/MHEADER.BAK"), before("MESS/NEWS/MHEADER.DAT"));
}

TEST_F(Pruning, LiveCountsCoverTheLastShortDecade) {
  struct Case {
    int messages;
    std::vector<int> decades;  // live_10 at 0, 10, 20
    int total;                 // live_100 and live_1000 at 0
  };
  // Every seventh message is erased; 10 are removed, 25 or 21 kept.
  const Case cases[] = {{35, {9, 8, 4}, 21}, {31, {9, 8, 1}, 18}};
  for (const Case& test : cases) {
    std::vector<Message> messages = numbered(1, test.messages);
    for (Message& m : messages) m.erased = m.number % 7 == 0 ? 1 : 0;
    if (&test == cases)
      build(messages);
    else
      write_messages("NEWS", messages);
    start();
    enter("10");
    keys("[RET]");
    maintain();
    const std::vector<store::MessageHeader> now = headers_of("NEWS");
    ASSERT_EQ(static_cast<int>(now.size()), test.messages - 10);
    for (std::size_t p = 0; p < now.size(); ++p)
      EXPECT_EQ(now[p].live_10, p % 10 == 0 ? test.decades[p / 10] : 0)
          << test.messages << " messages, position " << p;
    EXPECT_EQ(now[0].live_100, test.total) << test.messages;
    EXPECT_EQ(now[0].live_1000, test.total) << test.messages;
  }
}

TEST_F(Pruning, OneLineBoardMovesOnlyTheHeaders) {
  std::vector<Message> messages = numbered(1, 30);
  messages[4] = {5, 5, 12};
  messages[11] = {12, 5, 0};
  build(messages, true);
  start();
  enter("10");
  keys("[RET]");
  maintain();
  EXPECT_TRUE(shown("終了しました"));
  EXPECT_FALSE(shown("メッセージ本体移動"));
  EXPECT_FALSE(shown("オフセット調整"));
  EXPECT_FALSE(shown("関連調整"));
  EXPECT_EQ(read("MESS/NEWS/MTEXT.DAT"), before("MESS/NEWS/MTEXT.DAT"));
  EXPECT_FALSE(exists("MESS/NEWS/MTEXT.BAK"));
  const std::vector<store::MessageHeader> old = old_headers();
  const std::vector<store::MessageHeader> now = headers_of("NEWS");
  ASSERT_EQ(now.size(), 20u);
  for (int p = 0; p < 20; ++p) {
    store::MessageHeader expected = old[p + 10];  // offsets and threads as they were
    if (p % 10 == 0) expected.live_10 = 10;
    if (p == 0) expected.live_100 = expected.live_1000 = 20;
    EXPECT_EQ(now[p], expected) << p;
  }
  EXPECT_EQ(read("BBS/ID.DAT"), users_after(10));
}

TEST_F(Pruning, ThreadsAcrossTheWrapAndLoopingLinksEnd) {
  // 9995 ... 9999, 1 ... 5; the thread of 9996 goes on to 9998 and 2, and 2
  // links back to 9998; 4, whose thread began with 9997, links outside the range.
  std::vector<Message> messages = numbered(9995, 10);
  messages[1] = {9996, 9996, 9998};
  messages[3] = {9998, 9996, 2};
  messages[6] = {2, 9996, 9998};
  messages[8] = {4, 9997, 7000};
  build(messages);
  start();
  enter("3");
  keys("[RET]");
  maintain();
  EXPECT_TRUE(shown("メッセージは 9995番～5番 の 10個登録してあります"));
  EXPECT_TRUE(shown("終了しました"));
  const std::vector<store::MessageHeader> now = headers_of("NEWS");
  ASSERT_EQ(now.size(), 7u);
  EXPECT_EQ(now[0].message_number, 9998);
  EXPECT_EQ(now[0].thread_root, 9998);
  EXPECT_EQ(now[0].back_link, 0);
  EXPECT_EQ(now[3].message_number, 2);
  EXPECT_EQ(now[3].thread_root, 9998);
  EXPECT_EQ(now[5].thread_root, 4);
  EXPECT_EQ(records_->message_boards[kBoard].first_number, 9998);
  EXPECT_EQ(records_->message_boards[kBoard].last_number, 5);
}

TEST_F(Pruning, WrappedKeptRangeHoldsRootsOutsideTheMessageNumbers) {
  // 9995 ... 9999, 1 ... 5, three removed: the kept numbers wrap, so every
  // root at least 9998 or at most 5 is kept, 12000, -4 and 0 among them.
  std::vector<Message> messages = numbered(9995, 10);
  messages[5].thread_root = -4;
  messages[7].thread_root = 12000;
  build(messages);
  std::string headers = read("MESS/NEWS/MHEADER.DAT");
  headers[9 * 256 + 185] = headers[9 * 256 + 186] = 0;  // 5's root: 0
  write("MESS/NEWS/MHEADER.DAT", headers);
  start();
  enter("3");
  keys("[RET]");
  maintain();
  ASSERT_TRUE(shown("終了しました"));
  const std::vector<store::MessageHeader> now = headers_of("NEWS");
  ASSERT_EQ(now.size(), 7u);
  EXPECT_EQ(now[2].thread_root, -4);
  EXPECT_EQ(now[4].thread_root, 12000);
  EXPECT_EQ(now[6].thread_root, 0);
}

TEST(LeadingNumber, SignAndDigitsFromTheStart) {
  EXPECT_EQ(maint::leading_number("12ab"), 12);
  EXPECT_EQ(maint::leading_number("-3"), -3);
  EXPECT_EQ(maint::leading_number("+7"), 7);
  EXPECT_EQ(maint::leading_number("ab"), 0);
  EXPECT_EQ(maint::leading_number(" 5"), 0);
}

}  // namespace
}  // namespace maint_testing
