// The small shared pieces: fixed-width fields, owned strings, Shift-JIS byte
// classes, path joins and level names. Texts with kana or kanji are compiled to
// Shift-JIS like the programs; a few expectations spell out the bytes to pin that.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "platform/sjis_bytes.h"
#include "store/board_directory.h"
#include "store/board_message.h"
#include "store/fixed_text.h"
#include "store/level_names.h"
#include "store/owned_string.h"
#include "store/path_join.h"
#include "store/sjis.h"

namespace {

using namespace std::literals;

// A destination of `size` bytes filled with 'x', plus guard bytes that must stay.
template <std::size_t N>
std::array<char, N> dirty() {
  std::array<char, N> bytes;
  bytes.fill('x');
  return bytes;
}

std::string bytes_of(const char* data, std::size_t size) {
  return std::string(data, size);
}

TEST(FixedTextTest, CopierTruncatesOrNulFillsAndNeverWritesPastTheField) {
  struct Case {
    std::string_view source;
    std::string expected;  // all 9 bytes of the 8-wide field
  };
  const Case cases[] = {
      {"ABCDEFGHIJ", "ABCDEFGH\0"s},
      {"AB", "AB\0\0\0\0\0\0\0"s},
      {"", std::string(9, '\0')},
      {"ABCDEFGH", "ABCDEFGH\0"s},
      {"AB\0CD"sv, "AB\0\0\0\0\0\0\0"s},  // the text ends at its NUL
      // A double-byte character straddling byte 8 is cut in half.
      {"ABCDEFG\x83\x5C", "ABCDEFG\x83\0"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source));
    auto buffer = dirty<12>();
    store::copy_fixed(buffer.data(), 8, c.source);
    EXPECT_EQ(bytes_of(buffer.data(), 9), c.expected);
    EXPECT_EQ(bytes_of(buffer.data() + 9, 3), "xxx");
  }
}

TEST(FixedTextTest, FieldHoldsWidthPlusOneBytesAndReadsBackItsText) {
  static_assert(sizeof(store::FixedText<8>) == 9);
  store::FixedText<8> id("ABCDEFGHIJ");
  EXPECT_EQ(id.view(), "ABCDEFGH");
  EXPECT_EQ(id.bytes[8], '\0');

  id.assign("AB");
  EXPECT_EQ(id.str(), "AB");
  EXPECT_EQ(id, store::FixedText<8>("AB"));  // the old tail was cleared
  EXPECT_FALSE(id.empty());
  id.assign("");
  EXPECT_TRUE(id.empty());
}

TEST(SjisTest, EndsWithSingleByteSkipsTrailBytesOfDoubleByteCharacters) {
  struct Case {
    std::string_view text;
    bool expected;
  };
  const Case cases[] = {
      {"A:\\", true},
      {"\\", true},
      {"A:", false},
      {"", false},
      {"A:\\\x83\x5C", false},      // ソ ends in 0x5C
      {"A:\\\x83\x5C\\", true},     // ソ then a real backslash
      {"\x83\x5C\x83\x5C", false},  // ソソ: pairs are taken from the start
      {"\x81\x5C\x5C", true},       // ― then a backslash
      {"\xB1\\", true},             // half-width katakana is single-byte
      {"\xE0\x5C", false},          // upper lead-byte range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(store::ends_with_single_byte(c.text, '\\'), c.expected);
  }
}

// A separator is a character of its own: a trail byte 0x5C never is one, and a
// lead byte without a trail byte after it is a character alone.
TEST(SjisTest, PathsAndLabelsAreWalkedByCharacters) {
  const struct {
    std::string_view path;
    std::size_t last_separator;
  } paths[] = {
      {"A:\\MESS\\\x83\x5C", 7},  // ...\ソ
      {"A:\\\x95\x5C", 2},        // A:\表
      {"A:\\\x83/B", 4},          // a lone lead byte, then '/'
      {"\x83\x5C", std::string_view::npos},
  };
  for (const auto& c : paths)
    EXPECT_EQ(platform::find_last_single_byte(c.path, "\\/"), c.last_separator) << c.path;

  const struct {
    const char* label;
    bool has_directory;
  } labels[] = {
      {"\x83\x5C"
       "01",
       true},              // ソ01
      {"\x95\x5C", true},  // 表
      {"A\\B", false},
      {"X\x83", false},  // the backslash after it would be its second byte
      {"\x83/", false},  // '/' is no trail byte: a separator
  };
  for (const auto& c : labels) {
    store::MessageBoardRecord board;
    board.drive = 'A';
    board.label.assign(c.label);
    EXPECT_EQ(store::board_has_directory(board), c.has_directory) << c.label;
  }
}

TEST(OwnedStringTest, CapacityFollowsTheTextOnCreateAssignAndAppend) {
  store::OwnedString empty;
  EXPECT_EQ(empty.capacity(), 0);
  EXPECT_STREQ(empty.c_str(), "");

  store::OwnedString name("ゲスト");
  EXPECT_EQ(name.capacity(), 6);
  EXPECT_EQ(name.view(), "\x83\x51\x83\x58\x83\x67");

  name.assign("");
  EXPECT_EQ(name.capacity(), 0);
  EXPECT_EQ(bytes_of(name.c_str(), 1), "\0"s);

  name.assign("BOARD");
  name.append("-1");
  EXPECT_EQ(name.capacity(), 7);
  EXPECT_EQ(name.view(), "BOARD-1");

  // The joined length counts the text, not the spare room after it.
  store::OwnedString roomy;
  roomy.set_capacity(32);
  roomy.copy_in("AB");
  roomy.append("CD");
  EXPECT_EQ(roomy.capacity(), 4);
  EXPECT_EQ(bytes_of(roomy.c_str(), 5), "ABCD\0"s);
}

TEST(OwnedStringTest, SetCapacityDropsTheTextAndCopyInKeepsTheCapacity) {
  store::OwnedString s("ABCDEFGH");
  s.set_capacity(5);
  EXPECT_EQ(s.capacity(), 5);
  EXPECT_EQ(bytes_of(s.c_str(), 6), std::string(6, '\0'));

  s.copy_in("VWXYZ-TOO-LONG");
  EXPECT_EQ(s.capacity(), 5);
  EXPECT_EQ(bytes_of(s.c_str(), 6), "VWXYZ\0"s);
  s.copy_in("AB");
  EXPECT_EQ(bytes_of(s.c_str(), 6), "AB\0\0\0\0"s);

  s.set_capacity(-3);
  EXPECT_EQ(s.capacity(), 0);
  EXPECT_STREQ(s.c_str(), "");
}

TEST(OwnedStringTest, CopiesOwnTheirBuffersAndKeepTheCapacity) {
  store::OwnedString original;
  original.set_capacity(32);
  original.copy_in("SYSOP");

  store::OwnedString copy(original);
  store::OwnedString assigned("X");
  assigned = original;
  copy.copy_in("OTHER");
  assigned.copy_in("THIRD");

  EXPECT_EQ(original.view(), "SYSOP");
  EXPECT_EQ(copy.capacity(), 32);
  EXPECT_EQ(copy.view(), "OTHER");
  EXPECT_EQ(assigned.capacity(), 32);
  EXPECT_EQ(assigned.view(), "THIRD");
}

TEST(OwnedStringTest, CopyOutFillsCapacityPlusOneBytes) {
  store::OwnedString s;
  s.set_capacity(6);
  s.copy_in("AB");

  auto nul_padded = dirty<9>();
  s.copy_out_nul_padded(nul_padded.data());
  EXPECT_EQ(bytes_of(nul_padded.data(), 9), "AB\0\0\0\0\0xx"s);

  auto blank_padded = dirty<9>();
  s.copy_out_blank_padded(blank_padded.data());
  EXPECT_EQ(bytes_of(blank_padded.data(), 9), "AB    \0xx"s);

  store::OwnedString full("ABCDEF");
  full.copy_out_blank_padded(blank_padded.data());
  EXPECT_EQ(bytes_of(blank_padded.data(), 9), "ABCDEF\0xx"s);
}

TEST(PathJoinTest, AddsOneBackslashBetweenDirectoryAndName) {
  struct Case {
    std::string_view directory;
    std::string_view name;
    std::string expected;
  };
  const Case cases[] = {
      {"A:\\", "X", "A:\\X"},
      {"A:", "X", "A:\\X"},
      {"", "X", "X"},
      {"A:\\BBS\\DATA", "USER.DAT", "A:\\BBS\\DATA\\USER.DAT"},
      {"A:\\ソ", "X", "A:\\\x83\x5C\\X"},  // the 0x5C of ソ is no separator
      {"A:\\ソ\\", "X", "A:\\\x83\x5C\\X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.directory));
    EXPECT_EQ(store::path_join(c.directory, c.name), c.expected);
  }
}

TEST(LevelNamesTest, NamesLevelsZeroToEightAndNothingElse) {
  const char* const expected[] = {"ＩＤ抹消", "ゲスト",   "新入会員", "一般会員", "特別会員",
                                  "シグオペ", "サブオペ", "シスオペ", "禁止"};
  for (int level = 0; level <= 8; ++level) {
    SCOPED_TRACE(level);
    EXPECT_STREQ(store::level_name(level), expected[level]);
  }
  EXPECT_STREQ(store::level_name(0), "\x82\x68\x82\x63\x96\x95\x8F\xC1");
  EXPECT_STREQ(store::level_name(8), "\x8B\xD6\x8E\x7E");
  EXPECT_STREQ(store::level_name(-1), "");
  EXPECT_STREQ(store::level_name(9), "");
}

}  // namespace
