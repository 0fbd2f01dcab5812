// Key names, key sets and the key reader: what a key-name text means, how the
// keyboard's numbers become key codes, and which set a key matches.
#include <gtest/gtest.h>

#include "platform/console_device.h"
#include "toolkit/double_byte.h"
#include "toolkit/key_names.h"
#include "toolkit/key_set.h"
#include "toolkit_fixture.h"

namespace {

using toolkit::KeyCode;
using toolkit::parse_key_names;
using toolkit_testing::ToolkitTest;

// A failed text may still have codes: those of the keys read before the error.
struct NameCase {
  const char* text;
  std::vector<KeyCode> codes;
  bool ok;
};

TEST(KeyNames, TextsGiveCodesOrTheirError) {
  // A code has the key number in its high byte and the shift bits in its low byte: 0x01 for "\",
  // 0x08 for "@" and 0x10 for "^". So "\^[RET]" is 0x1C00 + 0x01 + 0x10 = 0x1C11.
  const NameCase cases[] = {
      {"[RET]", {0x1C00}, true},
      {"^M", {0x2F10}, true},
      {"Y", {0x1500}, true},
      {"[F02]", {0x6300}, true},
      {"[F10]", {0x6B00}, true},
      {"\\^[RET]", {0x1C11}, true},
      {"^\\@[ESC]", {}, false},  // GRPH and CTRL together
      {"@^X", {}, false},
      {"@[<--] \t \\[-->]", {0x3B08, 0x3C01}, true},
      {"y", {}, false},  // names are upper case
      {"1", {}, false},  // a key without a name
      {"[ ]", {}, false},
      {"[NFER]  [RET", {0x5100}, false},  // missing "]": the first key stays
      {"[ABCDEFGH]", {}, false},          // longer than any name
      {"^ M", {}, false},                 // a prefix needs its key
      {"[HELP] ^", {0x3F00}, false},
      {"", {}, true},
  };
  for (const NameCase& c : cases) {
    const toolkit::KeyNameResult result = parse_key_names(c.text);
    EXPECT_EQ(result.codes, c.codes) << c.text;
    EXPECT_EQ(result.ok, c.ok) << c.text;
  }
}

TEST(KeyNames, TableEndsAfterTheFunctionKeys) {
  // key_name takes the bare key number, the high byte of a code: 0x6B for 0x6B00.
  EXPECT_EQ(toolkit::key_name(0x6B), "F10");
  EXPECT_EQ(toolkit::key_name(0x6C), "");
  // A key without a name inside the table gives a blank, while a number past its end gives an
  // empty text.
  EXPECT_EQ(toolkit::key_name(0x01), " ");
}

TEST(KeySets, AddKeepsOrderAndDropsDuplicates) {
  toolkit::KeySet set;
  EXPECT_EQ(set.add_names("[RET] Y"), 0);
  // The lower-case z is an error, so the call returns -1 and [ESC] behind it is not added. N is
  // 0x2E00, the same code as the one added by number next, and must appear only once.
  EXPECT_EQ(set.add_names("Y [RET] N z [ESC]"), -1);
  set.add_code(0x2E00);
  EXPECT_EQ(set.codes(), (std::vector<KeyCode>{0x1C00, 0x1500, 0x2E00}));
}

TEST(KeySets, BreakCheckingIsOffWhileAnyKeySetExists) {
  // The count is shared by all key sets; one left over from elsewhere would keep break checking
  // off and fail the last check.
  ASSERT_EQ(toolkit::KeySet::count(), 0);
  platform::set_break_checking(true);
  {
    auto first = std::make_unique<toolkit::KeySet>();
    EXPECT_FALSE(platform::break_checking());
    // The copy must count as a set of its own, or ending the first would turn break checking on
    // again too early.
    toolkit::KeySet second(*first);
    first.reset();
    EXPECT_FALSE(platform::break_checking());
  }
  EXPECT_TRUE(platform::break_checking());
}

class KeyReader : public ToolkitTest {};

TEST_F(KeyReader, ShiftedFunctionKeysFoldAndKeepTheirShiftBits) {
  // Shifted and plain function keys arrive as separate key numbers. Both fifth keys fold to 0x66,
  // the number of plain F05, and differ only in the low byte: 0x01 for shift, 0x10 for ctrl.
  backend_->push_key(platform::key::shift_f1 + 4, platform::shift::shift);
  backend_->push_key(platform::key::ctrl_f1 + 4, platform::shift::ctrl);
  backend_->push_key(platform::key::f1 + 9);
  EXPECT_EQ(toolkit_->read_key(), 0x6601);
  EXPECT_EQ(toolkit_->read_key(), 0x6610);
  EXPECT_EQ(toolkit_->read_key(), 0x6B00);
  EXPECT_EQ(toolkit::last_key, 0x6B00);
}

TEST_F(KeyReader, ShiftedKeyNeverMatchesThePlainSet) {
  toolkit::KeySet plain("[RET] Y");
  toolkit::KeySet shifted("\\[RET]");
  keys("\\[RET] [RET]");
  // matches() takes no argument and judges the key read last, so each read must come before its
  // checks. The first key is 0x1C01, which differs from the plain set's 0x1C00.
  toolkit_->read_key();
  EXPECT_FALSE(plain.matches());
  EXPECT_TRUE(shifted.matches());
  toolkit_->read_key();
  EXPECT_TRUE(plain.matches());
  EXPECT_FALSE(shifted.matches());
}

TEST_F(KeyReader, TypedCharactersAreTheirKeysWithoutShift) {
  // Five characters are queued but four keys are read: the double-byte character has no key and
  // the reader passes over it to the blank, 0x3400.
  type("y!");
  backend_->push_event(platform::event_for_character(0x12));  // ^R
  type("あ ");                                                // no key: dropped
  EXPECT_EQ(toolkit_->read_key(), 0x1500);
  EXPECT_EQ(toolkit_->read_key(), 0x0100);
  EXPECT_EQ(toolkit_->read_key(), 0x1310);
  EXPECT_TRUE(toolkit_->keys().page_back.matches());
  EXPECT_EQ(toolkit_->read_key(), 0x3400);
}

TEST_F(KeyReader, NamedKeySetsOfTheSetupProgram) {
  const toolkit::NamedKeySets& k = toolkit_->keys();
  EXPECT_EQ(k.select.codes(), (std::vector<KeyCode>{0x1C00, 0x3400, 0x2F10}));
  // Code 0x0000 is a real key here, so zero cannot serve as a mark for "no key".
  EXPECT_EQ(k.cancel.codes(), (std::vector<KeyCode>{0x0000, 0x0E00, 0x2210}));
  EXPECT_EQ(k.yes.codes(), (std::vector<KeyCode>{0x1500, 0x1C00, 0x2F10}));
  EXPECT_EQ(k.page_forward.codes(), (std::vector<KeyCode>{0x3600, 0x2B10}));
}

TEST_F(KeyReader, OtherProgramsFillTheSetsWithTheirOwnLists) {
  toolkit::KeySetLists lists;
  lists.select = "[RET] ^M";
  lists.top = "[F02] ^[RLDN]";
  // Starting up with other lists replaces the sets and does not add to them: select loses its
  // 0x3400.
  toolkit_->start_up(lists);
  EXPECT_EQ(toolkit_->keys().select.codes(), (std::vector<KeyCode>{0x1C00, 0x2F10}));
  EXPECT_EQ(toolkit_->keys().top.codes(), (std::vector<KeyCode>{0x6300, 0x3710}));
}

TEST(DoubleByte, StartsOnlyWhereTheWalkFromTheStartArrives) {
  // The literal is split because "b" is a hex digit and would otherwise be read as part of the
  // \xA0 escape.
  const std::string text =
      "a\x82\xA0\x82\xA0"
      "b\x81";  // a あ あ b, lone lead byte
  // Index 2 is a trail byte, so the answer is false there. The lone lead byte at index 6 still
  // counts as a start, although nothing follows it.
  const bool expected[] = {false, true, false, true, false, false, true};
  for (int n = 0; n < 7; ++n) EXPECT_EQ(toolkit::double_byte_starts_at(text, n), expected[n]) << n;
  EXPECT_FALSE(toolkit::double_byte_starts_at(text, -1));
  EXPECT_FALSE(toolkit::double_byte_starts_at(text, 7));
  // A lead byte without its trail byte ends the walk.
  EXPECT_FALSE(toolkit::double_byte_starts_at("\x81 \x82\xA0", 2));
}

}  // namespace
