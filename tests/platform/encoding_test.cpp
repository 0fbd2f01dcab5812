// Shift-JIS <-> UTF-8 conversion.
#include "platform/encoding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

namespace {

TEST(Encoding, CheckedConversionsReportWhatHasNoForm) {
  std::vector<platform::EncodingProblem> problems;
  // Outside a macro, whose text would be a narrow literal that cannot hold them.
  const std::string input = utf8(u8"表A😀B\r\né") + "\xff";
  EXPECT_EQ(platform::utf8_to_sjis_checked(input, problems), "表A?B\r\n??");
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_EQ(problems[0].offset, 3u);
  EXPECT_EQ(problems[0].code_point, 0x1F600u);
  EXPECT_EQ(problems[1].offset, 7u);
  EXPECT_EQ(problems[1].code_point, 0xE9u);
  EXPECT_EQ(problems[2].code_point, platform::EncodingProblem::kMalformed);
  problems.clear();
  EXPECT_EQ(platform::sjis_to_utf8_checked("A\x85\x40Z", problems), "A?Z");
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].offset, 1u);
}

TEST(Encoding, TellsUtf8TextFromShiftJis) {
  struct {
    std::string bytes;
    bool utf8;
  } cases[] = {
      {"NETNAME \xE3\x83\x8D", true},
      {"\xEF\xBB\xBFNETNAME x\xC3\xA9", true},
      {"NETNAME plain ASCII\r\n", false},
      {"NETNAME ネット", false},  // compiled to Shift-JIS
      {"ﾃｽﾄ", false},  // half-width katakana that pair like UTF-8, then one that does not
      {"NETNAME ﾏｲﾈｯﾄｺ", false},     // katakana that all pair like two-byte UTF-8
      {"NETNAME x\xC3\xA9", false},  // two-byte sequences alone: Shift-JIS as well
      {"\xE3\x81\x82\x81", false},   // a UTF-8 character, then a byte that is none
      {"\xC0\x80", false},           // an overlong form is no UTF-8
      {"\xED\xA0\x80", false},       // nor a surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(platform::is_utf8_text(c.bytes), c.utf8) << c.bytes;
}

// No definition file of the project, the fixtures and the examples, is taken
// for UTF-8.
TEST(Encoding, NoShiftJisDefinitionOfTheProjectLooksLikeUtf8) {
  int files = 0;
  for (const char* folder : {KZ_FIXTURES, KZ_FIXTURES "/../../examples"}) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      std::string name = entry.path().filename().string();
      if (!name.ends_with(".DEF")) continue;
      std::ifstream file(entry.path(), std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      EXPECT_FALSE(platform::is_utf8_text(bytes)) << entry.path();
      ++files;
    }
  }
  EXPECT_GE(files, 4);
}

}  // namespace
