// Message windows and boxes, the yes/no prompt and the progress window.
#include <gtest/gtest.h>

#include "toolkit/message_window.h"
#include "toolkit/progress_window.h"
#include "toolkit/yes_no_prompt.h"
#include "toolkit_fixture.h"

namespace {

using toolkit::Alignment;
using toolkit::MessageWindow;
using toolkit_testing::operator""_sjis;
using toolkit_testing::ScreenText;
using toolkit_testing::ToolkitTest;

class Prompts : public ToolkitTest {};

TEST_F(Prompts, MessageLinesAreAlignedInTheWindow) {
  struct Case {
    Alignment alignment;
    const char* line;
  };
  const Case cases[] = {
      {Alignment::left, " abc     "},
      {Alignment::centred, "   abc   "},
      {Alignment::right, "     abc "},
  };
  for (const Case& c : cases) {
    // The content is 9 columns wide: the 7 bytes of the longer line and a blank on each side. The
    // shorter line is added first and yet aligned to that final width, with 5 spare columns plus
    // the side blank when flush left or right, and 3 on each side when centred.
    MessageWindow window(*toolkit_, "");
    window.set_alignment(c.alignment);
    window.add_line("abc");
    window.add_line("abcdefg");
    window.show_centred();
    // Gives x = 35 and y = 10, so the text lies inside the frame in columns 36 to 44 of rows 11
    // and 12.
    EXPECT_EQ(window.x(), (80 - 9 - 1) / 2);
    EXPECT_EQ(window.y(), (24 - 2 - 1) / 2);
    EXPECT_EQ(row(11, 36, 44), ScreenText{c.line});
    EXPECT_EQ(row(12, 36, 44), " abcdefg "_sjis);
    EXPECT_EQ(cell(35, 10).attribute, 14);  // yellow frame
  }
}

TEST_F(Prompts, BoxesShowOneLineUntilAKeyAndGiveTheScreenBack) {
  fill_screen();
  const ScreenText before = row(12);
  struct Seen {
    ScreenText line;
    std::uint16_t frame = 0;
  } seen;
  // Looked at from inside the key wait, while the box is on the screen.
  int left = 28;  // (80 - 22 - 1) / 2 for a line of 22 bytes
  toolkit_->set_before_read_hook([&] {
    seen = {row(12, left, left + 23), cell(left, 11).attribute};
  });

  MessageWindow error(*toolkit_);
  keys("[F05]");  // any key ends it
  toolkit::error_box(error, "ファイルが読めません");
  EXPECT_EQ(seen.line, "| ファイルが読めません |"_sjis);
  EXPECT_EQ(seen.frame, 4);  // red
  // The box has closed by the time error_box returns, so the row must be as it was before.
  EXPECT_EQ(row(12), before);
  EXPECT_EQ(backend_->pending(), 0u);

  keys("X");
  // The hook holds left by reference, so this moves where it looks. The line has 12 bytes and the
  // content 14, so x is (80 - 14 - 1) / 2 = 32.
  left = 32;
  toolkit::show_notice(*toolkit_, "終了しました");
  // The hook reads 24 columns but this box is only 16 wide; the rest is the filled screen beside
  // it.
  EXPECT_EQ(seen.line.sjis.substr(0, 16), "| 終了しました |");
  EXPECT_EQ(seen.frame, 14);  // yellow
  EXPECT_EQ(row(12), before);
}

TEST_F(Prompts, YesNoPromptAnswersOnlyToItsKeys) {
  struct Case {
    const char* keys;
    bool yes;
  };
  // In the third script [ESC], [BS] and [F01] are read and ignored, so even [ESC] does not answer
  // no; the prompt waits for Y.
  const Case cases[] = {
      {"[RET]", true}, {"[SPC]", false}, {"[ESC] [BS] [F01] Y", true}, {"^M", true}, {"N", false},
  };
  for (const Case& c : cases) {
    toolkit::YesNoPrompt prompt(*toolkit_);
    prompt.set_question("セーブしていいですか");
    ScreenText seen;
    // The question and " (y/n)" make 26 bytes and the content 28, so the box starts at (80 - 28 -
    // 1) / 2 = 25 and ends at column 54.
    toolkit_->set_before_read_hook([&] { seen = row(12, 25, 54); });
    keys(c.keys);
    EXPECT_EQ(prompt.ask(), c.yes) << c.keys;
    EXPECT_EQ(backend_->pending(), 0u) << c.keys;
    EXPECT_EQ(seen, "| セーブしていいですか (y/n) |"_sjis);
    EXPECT_FALSE(prompt.is_open());
  }
}

TEST_F(Prompts, YesNoPromptAddsPlainYAndNToOtherProgramsSets) {
  toolkit::KeySetLists lists;
  lists.yes = "[RET]";
  lists.no = "[SPC]";
  toolkit_->start_up(lists);
  toolkit::YesNoPrompt prompt(*toolkit_);
  // The prompts extend the toolkit's shared sets, and the additions stay there. A second prompt
  // must not add Y and N again, which the exact lists below check.
  toolkit::YesNoPrompt again(*toolkit_);
  EXPECT_EQ(toolkit_->keys().yes.codes(), (std::vector<toolkit::KeyCode>{0x1C00, 0x1500}));
  EXPECT_EQ(toolkit_->keys().no.codes(), (std::vector<toolkit::KeyCode>{0x3400, 0x2E00}));
}

class Progress : public ToolkitTest {
 protected:
  // The bar row: the progress window's third item row.
  int reversed_cells(const toolkit::ProgressWindow& window) {
    // The frame's top row is at y and the two ruler rows follow it.
    const int bar_row = window.y() + 3;
    int count = 0;
    for (int c = window.x() + 1; c <= window.x() + window.content_width(); ++c)
      if (cell(c, bar_row).attribute == 0x20F) ++count;
    return count;
  }
};

TEST_F(Progress, BarGrowsUnderTheRulerInFiftyCells) {
  toolkit::ProgressWindow progress(*toolkit_);
  progress.set_title("移動");
  progress.set_total(256);
  progress.show_centred();
  const int left = progress.x();
  EXPECT_EQ(row(progress.y() + 1, left + 1, left + 53),
            " 0   10   20   30   40   50   60   70   80   90  100 "_sjis);
  EXPECT_EQ(row(progress.y() + 2, left + 1, left + 53),
            " +----+----+----+----+----+----+----+----+----+----+ "_sjis);
  // The count is step * 50 / 256 rounded down: 5 gives 250 / 256 = 0, and 6 would be the first to
  // give 1. A count of 0 still shows one cell, since the bar covers the ruler marks 0 to 50 and so
  // has one cell more than the count.
  for (int step = 1; step <= 5; ++step) {
    progress.update(step);
    EXPECT_EQ(progress.last_count(), 0);
    EXPECT_EQ(reversed_cells(progress), 1) << step;
  }
  EXPECT_EQ(cell(left + 2, progress.y() + 3).attribute, 0x20F);  // under the first "+"
  const int renders = backend_->renders();
  progress.update(128);
  // 128 * 50 / 256 = 25, and the cell for mark 0 makes 26.
  EXPECT_EQ(reversed_cells(progress), 26);
  EXPECT_GT(backend_->renders(), renders);  // shown at once, no key wait follows
  progress.update(256);
  EXPECT_EQ(progress.last_count(), 50);
  EXPECT_EQ(reversed_cells(progress), 51);
  EXPECT_EQ(cell(left + 52, progress.y() + 3).attribute, 0x20F);  // under the last "+"
}

TEST_F(Progress, LargeTotalsAndOddValuesStayInTheBar) {
  toolkit::ProgressWindow progress(*toolkit_);
  progress.show_centred();
  progress.update(7);  // no total yet: a full bar
  EXPECT_EQ(progress.last_count(), 50);
  progress.set_total(2000000000);
  // Multiplying this by 50 gives 50000000000, too large for 32 bits, so the result of 25 depends
  // on arithmetic that does not overflow.
  progress.update(1000000000);
  EXPECT_EQ(progress.last_count(), 25);
  // Values below zero or above the total are held to the ends of the bar, 0 and 50.
  progress.update(-5);
  EXPECT_EQ(progress.last_count(), 0);
  progress.update(2100000000);
  EXPECT_EQ(progress.last_count(), 50);
  EXPECT_EQ(reversed_cells(progress), 51);
}

}  // namespace
