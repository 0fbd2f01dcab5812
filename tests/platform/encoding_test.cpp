// Shift-JIS <-> UTF-8 conversion.
#include "platform/encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string utf8(std::u8string_view text) {
  return std::string(text.begin(), text.end());
}

TEST(Encoding, RoundTripsJapaneseText) {
  struct TextCase {
    const char* sjis;  // compiled to Shift-JIS
    const char8_t* utf8;
  };
  for (const TextCase& c : {
           TextCase{"セーブしていいですか", u8"セーブしていいですか"},
           TextCase{"ｾｰﾌﾞｼﾃｲｲﾃﾞｽｶ?", u8"ｾｰﾌﾞｼﾃｲｲﾃﾞｽｶ?"},
           TextCase{"A:\\表示\\ソフト 1999", u8"A:\\表示\\ソフト 1999"},
           TextCase{"①～ＡＢＣ", u8"①～ＡＢＣ"},
       }) {
    SCOPED_TRACE(utf8(c.utf8));
    EXPECT_EQ(platform::sjis_to_utf8(c.sjis), utf8(c.utf8));
    EXPECT_EQ(platform::utf8_to_sjis(utf8(c.utf8)), c.sjis);
  }
}

TEST(Encoding, InvalidShiftJisBecomesQuestionMarks) {
  struct InvalidCase {
    std::string sjis;
    std::string utf8;
  };
  for (const InvalidCase& c : {
           InvalidCase{"A\x81 B", "A? B"},   // lead byte without a trail byte
           InvalidCase{"\x85\x40Z", "?Z"},   // unassigned double-byte code
           InvalidCase{"Z\x80\xa0", "Z??"},  // bytes that are no character
           InvalidCase{"ok\x81", "ok?"},     // cut off at the end
       }) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(platform::sjis_to_utf8(c.sjis), c.utf8);
  }
}

TEST(Encoding, CharactersOutsideCodePage932AreLeftOut) {
  // Outside a macro: its text would be a narrow literal that cannot hold them.
  const std::string outside = utf8(u8"A😀B é表");
  EXPECT_EQ(platform::utf8_to_sjis(outside), "AB 表");
  EXPECT_EQ(platform::utf8_to_sjis("x\xff"
                                   "y\xe3\x81"),
            "xy");  // malformed, cut off
}

}  // namespace
