// The terminal's keys and typed characters as PC-9801 key events, and so as
// the toolkit's key codes.
#define NCURSES_WIDECHAR 1
#include "platform/terminal_keys.h"

#include <gtest/gtest.h>
#include <ncursesw/curses.h>

#include "platform/console_device.h"
#include "platform/console_test_backend.h"
#include "toolkit/key_code.h"

namespace {

using platform::terminal::event_for_key_code;
using platform::terminal::event_for_typed;
using platform::terminal::pasted_text;

// Feeds curses key codes and typed wide characters to the two event functions and checks the
// PC-9801 event that comes back. Most checks go through this helper, which folds the key number
// and joins it with the shift bits, so a failure may lie in the mapping, the folding or the
// joining. Input that has no counterpart must give an empty result.
toolkit::KeyCode code_of(const platform::InputEvent& event) {
  return toolkit::key_code(toolkit::fold_key_number(event.key_number), event.shift);
}

TEST(TerminalKeys, SpecialKeysBecomePc9801Keys) {
  struct Case {
    int terminal_key;
    toolkit::KeyCode code;
  };
  // The high byte of a code is the key number and the low byte the shift bits: F5 is 0x66, so
  // KEY_F(17) as SHIFT+F5 gives 0x6601 and KEY_F(29) as CTRL+F5 gives 0x6610.
  const Case cases[] = {
      {KEY_UP, 0x3A00},    {KEY_DOWN, 0x3D00},  {KEY_LEFT, 0x3B00},      {KEY_RIGHT, 0x3C00},
      {KEY_NPAGE, 0x3600}, {KEY_PPAGE, 0x3700}, {KEY_HOME, 0x3E00},      {KEY_END, 0x3F00},
      {KEY_IC, 0x3800},    {KEY_DC, 0x3900},    {KEY_BACKSPACE, 0x0E00}, {KEY_F(1), 0x6200},
      {KEY_F(10), 0x6B00}, {KEY_F(11), 0x3500}, {KEY_F(12), 0x5100},     {KEY_F(17), 0x6601},
      {KEY_F(29), 0x6610}, {KEY_SR, 0x3A01},    {KEY_BTAB, 0x0F01},
  };
  for (const Case& c : cases) {
    const auto event = event_for_key_code(c.terminal_key);
    ASSERT_TRUE(event) << c.terminal_key;
    EXPECT_EQ(code_of(*event), c.code) << c.terminal_key;
  }
  // SHIFT+F5 and CTRL+F5 come in the keyboard's own ranges.
  EXPECT_EQ(event_for_key_code(KEY_F(17))->key_number, 0x86);
  // Before folding, SHIFT adds 0x20 and CTRL adds 0x30 to 0x66. The table above cannot show this,
  // since code_of() folds both back.
  EXPECT_EQ(event_for_key_code(KEY_F(29))->key_number, 0x96);
  EXPECT_FALSE(event_for_key_code(KEY_MOUSE));
}

TEST(TerminalKeys, TypedCharactersAreKeysOrShiftJisText) {
  EXPECT_EQ(code_of(*event_for_typed(L'y')), 0x1500);
  EXPECT_EQ(code_of(*event_for_typed(L'Y')), 0x1500);
  EXPECT_EQ(code_of(*event_for_typed(L' ')), 0x3400);
  EXPECT_EQ(code_of(*event_for_typed(L'\r')), 0x1C00);
  EXPECT_EQ(code_of(*event_for_typed(0x7F)), 0x0E00);  // the usual Backspace
  EXPECT_EQ(code_of(*event_for_typed(0x03)), 0x2B10);  // ^C arrives as a key
  EXPECT_EQ(code_of(*event_for_typed(0x1B)), 0x0000);
  EXPECT_EQ(event_for_typed(L'y')->text, "y");

  const auto kanji = event_for_typed(L'漢');
  ASSERT_TRUE(kanji);
  // No single key stands for a kanji, so the text alone carries it.
  EXPECT_EQ(kanji->key_number, platform::key::none);
  EXPECT_EQ(kanji->text, "漢");
  EXPECT_EQ(event_for_typed(L'ｱ')->text, "ｱ");
  EXPECT_FALSE(event_for_typed(L'\U0001F600'));  // not in code page 932
}

TEST(TerminalKeys, PasteGivesItsFirstLineWithoutControlsOrForeignCharacters) {
  EXPECT_EQ(pasted_text(L"dy"), "dy");
  EXPECT_EQ(pasted_text(L"テスト\tネット\r\n二行目"), "テスト ネット");
  EXPECT_EQ(pasted_text(L"\nfirst line empty"), "");
  EXPECT_EQ(pasted_text(L"a\x1B[Ab\x7F\x85"
                        L"c\U0001F600ｶﾅ"),
            "a[Abcｶﾅ");
}

// What a paste becomes reaches a text field through the DOS view; the
// keyboard BIOS view, which every other screen reads, never sees it.
TEST(TerminalKeys, PastedTextIsNoKey) {
  auto backend = std::make_unique<platform::TestBackend>(25);
  platform::TestBackend& script = *backend;
  platform::Console console(std::move(backend));
  script.push_event({platform::key::none, 0, pasted_text(L"dy")});
  script.push_key(platform::key::ret);
  EXPECT_EQ(console.read_key(0), platform::key::ret);

  script.push_event({platform::key::none, 0, pasted_text(L"dy")});
  EXPECT_EQ(console.console_input(), 'd');
  EXPECT_EQ(console.console_input(), 'y');
}

}  // namespace
