// The text field and the number fields: the edit loop's keys on Shift-JIS
// text, cutting to N bytes, the shared history, masking, and the key
// redefinition that lasts while any field exists.
#include <gtest/gtest.h>

#include <optional>

#include "toolkit/text_field.h"
#include "toolkit_fixture.h"

namespace {

using toolkit::TextField;
using toolkit_testing::operator""_sjis;
using toolkit_testing::ToolkitTest;

// One step of a script: key names ("[<--] [DEL]"), typed text, or raw bytes
// arriving through DOS as one event.
struct Step {
  // Selects how play() queues the value: through keys(), through type(), or as one event that
  // carries no key.
  enum Kind { keys, text, raw } kind;
  const char* value;
};
constexpr Step K(const char* names) {
  return {Step::keys, names};
}
constexpr Step T(const char* text) {
  return {Step::text, text};
}
constexpr Step B(const char* bytes) {
  return {Step::raw, bytes};
}

class Fields : public ToolkitTest {
 protected:
  // Queues the whole script before the edit call that consumes it. A script without a closing
  // [RET] or [ESC] makes that call throw ScriptExhausted when the input runs out.
  void play(std::initializer_list<Step> steps) {
    for (const Step& step : steps) {
      if (step.kind == Step::keys)
        keys(step.value);
      else if (step.kind == Step::text)
        type(step.value);
      else
        backend_->push_event({platform::key::none, 0, step.value});
    }
  }
};

// One edit from start to finish: n is the field's size in bytes, result is what edit_text returns,
// 1 for [RET] and 0 for [ESC].
struct EditCase {
  const char* what;
  int n;
  const char* initial;  // nullptr: start empty
  std::initializer_list<Step> script;
  const char* text;
  int result;
};

TEST_F(Fields, EditingKeysOnShiftJisText) {
  // In a full field the cursor sits on the last character, which explains "abcdefgh" plus "xy": x
  // goes in before h and h drops off the end, then y goes in before x and x drops off, leaving
  // "abcdefgy". In the raw-byte case the first 0x82 is lost with the 0x01 that cannot complete it,
  // 0xA0 then counts as a single byte, and the blank that follows the second 0x82 survives
  // although that lead byte does not.
  const EditCase cases[] = {
      {"a double-byte character typed into the last byte is cut away",
       8,
       nullptr,
       {T("abcdefgあ"), K("[RET]")},
       "abcdefg",
       1},
      {"typing into a full field inserts and drops from the end",
       8,
       "abcdefgh",
       {T("xy"), K("[RET]")},
       "abcdefgy",
       1},
      {"a full field's cursor sits on its last double-byte character",
       8,
       "abcdefあ",
       {T("x"), K("[RET]")},
       "abcdefx",
       1},
      {"an initial text is cut to N bytes without half a character",
       4,
       "abcあ",
       {K("[RET]")},
       "abc",
       1},
      {"BS after a double-byte character removes both bytes",
       8,
       nullptr,
       {T("aあ"), K("[BS] [RET]")},
       "a",
       1},
      {"LEFT and RIGHT step over characters, DEL removes one",
       8,
       nullptr,
       {T("あいう"), K("[<--] [<--] [DEL] [-->]"), T("x"), K("[RET]")},
       "あうx",
       1},
      {"INS and HOME do nothing", 8, "ab", {K("[INS] [HOME] [BS] [RET]")}, "a", 1},
      {"TAB is a blank, katakana a single byte",
       8,
       nullptr,
       {K("[TAB]"), T("ｶﾅ"), K("[RET]")},
       " ｶﾅ",
       1},
      {"a held lead byte without its second byte is dropped",
       8,
       nullptr,
       {B("\x82"), B("\x01"), B("\xA0"), B("\x82"), T(" b"), K("[RET]")},
       "\xA0 b",
       1},
      {"ESC cancels and leaves the text empty", 8, "abc", {T("d"), K("[ESC]")}, "", 0},
      {"Japanese text", 20, nullptr, {T("日本語の入力"), K("[RET]")}, "日本語の入力", 1},
  };
  for (const EditCase& c : cases) {
    TextField field(*toolkit_, c.n, "");
    field.set_position(10, 5);
    play(c.script);
    const int result = c.initial != nullptr ? field.edit_text(c.initial) : field.edit_text();
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(field.text(), c.text) << c.what;
    // Nothing left over shows that the edit loop read the script to its end and did not stop at an
    // earlier key.
    EXPECT_EQ(backend_->pending(), 0u) << c.what;
  }
}

TEST_F(Fields, FieldShowsTheTextWhileEditing) {
  TextField field(*toolkit_, 8, "名前");
  field.set_position(10, 5);
  // No closing key is queued, so the edit call throws with the field still open and the screen can
  // be examined as it looks in mid-edit.
  type("abcdefgh");
  EXPECT_THROW(field.edit_text(), platform::ScriptExhausted);  // still editing
  EXPECT_EQ(row(5, 10, 19), "+- 名前 -+"_sjis);
  EXPECT_EQ(row(6, 10, 19), "|abcdefgh|"_sjis);
  EXPECT_EQ(cell(10, 5).attribute, 2);  // green frame
  EXPECT_EQ(screen().cursor_shape(), platform::CursorShape::normal);
  // The frame takes column 10, so the eight text bytes lie in columns 11 to 18.
  EXPECT_EQ(screen().screen_cursor_column(), 18);  // on the last byte
}

TEST_F(Fields, MaskedFieldShowsStarsAndStaysOutOfTheHistory) {
  toolkit_->history().remember("secret0");
  TextField field(*toolkit_, 10, "", true);
  field.set_position(10, 5);
  type("pass");
  // In a masked field [UP] must not fetch "secret0": the row below still shows four stars for
  // "pass", not seven.
  keys("[UP]");
  EXPECT_THROW(field.edit_text(), platform::ScriptExhausted);
  EXPECT_EQ(row(6, 11, 20), "****      "_sjis);
  // The exception left the field open; closing it lets the next edit start from its own initial
  // text.
  field.close();
  keys("[RET]");
  EXPECT_EQ(field.edit_text("word"), 1);
  EXPECT_EQ(field.text(), "word");
  // Had the accepted "word" been remembered, it would now be entry 0.
  EXPECT_EQ(toolkit_->history().entry(0), "secret0");
}

TEST_F(Fields, HistoryStepsBetweenTheTypedTextAndTheOldestEntry) {
  // The last text remembered is the newest, so the first [UP] gives "three" and the third gives
  // "one".
  for (const char* entry : {"one", "two", "three"}) toolkit_->history().remember(entry);
  struct HistoryCase {
    const char* script;
    const char* text;
  };
  const HistoryCase cases[] = {
      {"[UP] [RET]", "three"},
      {"[UP] [UP] [UP] [UP] [UP] [RET]", "one"},  // nothing older than the oldest
      {"[UP] [UP] [DOWN] [DOWN] [RET]", "ab"},    // back to what was typed
      {"[DOWN] [RET]", "ab"},
  };
  for (const HistoryCase& c : cases) {
    // A new field for each script starts outside the history, with "ab" as the text that [DOWN]
    // returns to.
    TextField field(*toolkit_, 8, "");
    type("ab");
    keys(c.script);
    field.edit_text();
    EXPECT_EQ(field.text(), c.text) << c.script;
    // Accepting an entry brings it to the front; keep the order for the next case.
    toolkit_->history().clear();
    for (const char* entry : {"one", "two", "three"}) toolkit_->history().remember(entry);
  }
}

TEST_F(Fields, HistoryEntryIsCutToTheFieldWithoutHalfACharacter) {
  // Nine bytes for a field of eight: the cut would fall inside the last character, so both of its
  // bytes go and seven remain.
  toolkit_->history().remember("abcdefgあ");
  TextField field(*toolkit_, 8, "");
  keys("[UP]");
  EXPECT_THROW(field.edit_text(), platform::ScriptExhausted);
  EXPECT_EQ(row(2, 2, 9), "abcdefg "_sjis);
  keys("[RET]");
  field.close();
  // Accepting this text also puts it at the front of the history, which is where the next [UP]
  // finds it.
  EXPECT_EQ(field.edit_text("abcdefgh"), 1);
  // Eight bytes fill the field: the cursor is past its end and hidden.
  keys("[UP]");
  EXPECT_THROW(field.edit_text(), platform::ScriptExhausted);
  // Unlike typed or initial text that fills the field, a fetched entry leaves the cursor behind
  // the last byte, where the field has no column for it.
  EXPECT_EQ(screen().cursor_shape(), platform::CursorShape::hidden);
}

TEST_F(Fields, AcceptedTextEqualToAnEntryMovesItToTheFront) {
  toolkit::TextHistory& history = toolkit_->history();
  // Counting down leaves e0 as the newest entry, so entry k holds "e" followed by k.
  for (int k = 7; k >= 0; --k) history.remember("e" + std::to_string(k));
  TextField field(*toolkit_, 8, "");
  type("e5");
  keys("[RET]");
  field.edit_text();
  // e5 leaves its old place when it moves to the front, so there are still eight entries and the
  // ninth reads as empty.
  const char* expected[] = {"e5", "e0", "e1", "e2", "e3", "e4", "e6", "e7", ""};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(history.entry(k), expected[k]) << k;
  // A new text pushes everything down and the oldest of 32 out.
  for (int k = 0; k < 40; ++k) history.remember("n" + std::to_string(k));
  EXPECT_EQ(history.entry(0), "n39");
  // With n39 at the front, entry k holds n(39 - k); the last of the 32 places therefore has n8,
  // and the e entries are gone.
  EXPECT_EQ(history.entry(31), "n8");
}

TEST_F(Fields, NumberFieldsReadTheLeadingNumber) {
  struct NumberCase {
    int initial;
    std::initializer_list<Step> script;
    int number;
  };
  // An initial -1 starts the field empty: typing "12" gives 12, not -112. The result -1 stands for
  // cancel, for no leading number and for a value out of range alike, so a caller cannot tell
  // these from a typed -1.
  const NumberCase cases[] = {
      {-1, {T("12"), K("[RET]")}, 12},
      {-1, {T("  -7x"), K("[RET]")}, -7},
      {-1, {T("abc"), K("[RET]")}, -1},
      {-1, {T("70000"), K("[RET]")}, -1},  // outside the 16-bit range
      {42, {K("[RET]")}, 42},
      {42, {K("[ESC]")}, -1},
      {42, {K("[BS] [BS] [RET]")}, -1},
  };
  for (const NumberCase& c : cases) {
    TextField field(*toolkit_, 6, "");
    play(c.script);
    EXPECT_EQ(field.edit_number(c.initial), c.number) << c.initial;
  }
  // The long variant accepts the 70000 refused above, but 3000000000 lies beyond the signed 32-bit
  // maximum of 2147483647 and gives -1.
  TextField wide(*toolkit_, 12, "");
  type("70000");
  keys("[RET]");
  EXPECT_EQ(wide.edit_long_number(-1), 70000);
  type("3000000000");
  keys("[RET]");
  EXPECT_EQ(wide.edit_long_number(-1), -1);
}

TEST_F(Fields, EditingKeysDeliverTheirCodesWhileAnyFieldExists) {
  platform::Console& console = *console_;
  const platform::KeyDefinition pc9801_up{0x0B};
  ASSERT_EQ(console.key_definition(platform::definition::up), pc9801_up);
  // Held by pointer so that it can be ended at a chosen moment, after the second field has come
  // and gone.
  auto first = std::make_unique<TextField>(*toolkit_, 8, "");
  {
    TextField second(*toolkit_, 8, "");
    EXPECT_EQ(console.key_definition(platform::definition::up), platform::KeyDefinition{0x1E});
    EXPECT_EQ(console.key_definition(platform::definition::ins), platform::KeyDefinition{0x16});
  }
  // The end of the second field must not restore the keys while the first still exists; only the
  // last field to go does that.
  EXPECT_EQ(console.key_definition(platform::definition::left), platform::KeyDefinition{0x1D});
  first.reset();
  EXPECT_EQ(console.key_definition(platform::definition::up), pc9801_up);
  // The DOS view delivers the definition.
  keys("[UP]");
  ASSERT_TRUE(console.console_status(0));
  EXPECT_EQ(console.console_input(), 0x0B);
}

TEST_F(Fields, ClosedAfterEditingWithTheScreenGivenBack) {
  // Over a blank screen a field that merely erased itself would pass too; filled rows show that
  // the old contents come back.
  fill_screen();
  const auto before = row(6);
  TextField field(*toolkit_, 8, "");
  field.set_position(10, 5);
  type("abc");
  keys("[RET]");
  field.edit_text();
  EXPECT_FALSE(field.is_open());
  EXPECT_EQ(row(6), before);
  EXPECT_EQ(screen().cursor_shape(), platform::CursorShape::hidden);
}

}  // namespace
