// The width probe against scripted terminals: what it sends, how it reads the
// answers, that nothing of them is left for the keys; and the frame style that
// the widths give.
#include "platform/terminal_width.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using platform::terminal::FrameStyle;
using platform::terminal::probe_widths;
using platform::terminal::ProbeSequences;

// A terminal that answers with the scripted pieces, one per read, then
// stays silent.
class ScriptedLine : public platform::terminal::ProbeLine {
 public:
  explicit ScriptedLine(std::vector<std::string> pieces) : pieces_(pieces.begin(), pieces.end()) {}
  void send(std::string_view bytes) override { sent += bytes; }
  std::string receive(int) override {
    if (pieces_.empty()) return {};
    std::string piece = pieces_.front();
    pieces_.pop_front();
    return piece;
  }
  std::string sent;

 private:
  std::deque<std::string> pieces_;
};

const ProbeSequences xterm{"\x1B[?1049h", "\x1B[?1049l", "\x1B[6n"};

TEST(WidthProbe, ReadsTheAnswersAndLeavesTheRestForTheKeys) {
  struct Case {
    const char* what;
    std::vector<std::string> answers;
    int ambiguous_width, line_drawing_width;
    std::string other_input;
    int alternate_scroll = 0;
  };
  const Case cases[] = {
      {"both narrow", {"\x1B[2;2R\x1B[3;2R"}, 1, 1, ""},
      {"ambiguous wide, line drawing narrow", {"\x1B[2;3R", "\x1B[3;2R"}, 2, 1, ""},
      {"both wide", {"\x1B[2;3R\x1B[3;3R"}, 2, 2, ""},
      {"answers in pieces", {"\x1B[", "2;3", "R\x1B[3", ";2R"}, 2, 1, ""},
      {"keys typed around the answers", {"ab\x1B[2;3Rc\x1B[3;2Rd"}, 2, 1, "abcd"},
      {"an escape key before the answers", {"\x1B", "\x1B[2;3R\x1B[3;3R"}, 2, 2, "\x1B"},
      {"no answer", {}, 0, 0, ""},
      {"one answer, the other cut off by the time-out", {"\x1B[2;3Rx\x1B[3;"}, 2, 0, "x"},
      {"the alternate-scroll mode reported set", {"\x1B[?1007;1$y\x1B[2;2R\x1B[3;2R"}, 1, 1, "", 1},
      {"a cursor key typed among the answers",
       {"\x1B[?1007;2$y\x1B[A\x1B[2;3R", "\x1B[3;3R"},
       2,
       2,
       "\x1B[A",
       2},
  };
  for (const Case& c : cases) {
    ScriptedLine line(c.answers);
    const auto probe = probe_widths(line, xterm, 30);
    EXPECT_EQ(probe.ambiguous_width, c.ambiguous_width) << c.what;
    EXPECT_EQ(probe.line_drawing_width, c.line_drawing_width) << c.what;
    EXPECT_EQ(probe.other_input, c.other_input) << c.what;
    EXPECT_EQ(probe.alternate_scroll, c.alternate_scroll) << c.what;
    // Both probe characters are wiped on the alternate screen, which is
    // left: the shell's screen is never written on.
    EXPECT_EQ(line.sent,
              "\x1B[?1049h\x1B[?1007$p\x1B[2;1H\xE2\x94\x80\x1B[6n\x1B[3;1H\x1B(0q\x1B(B\x1B[6n"
              "\x1B[2;1H\x1B[2K\x1B[3;1H\x1B[2K\x1B[?1049l")
        << c.what;
  }
}

TEST(WidthProbe, TerminalWithoutTheSequencesIsNotAsked) {
  for (const ProbeSequences& lacking :
       {ProbeSequences{"", "", "\x1B[6n"}, ProbeSequences{"\x1B[?1049h", "\x1B[?1049l", ""}}) {
    ScriptedLine line({"\x1B[2;3R"});
    EXPECT_EQ(probe_widths(line, lacking, 30).ambiguous_width, 0);
    EXPECT_EQ(line.sent, "");
  }
}

TEST(WidthProbe, FramesStayOneColumnWideInEveryCase) {
  EXPECT_EQ(platform::terminal::frame_style(1, 1), FrameStyle::unicode);
  EXPECT_EQ(platform::terminal::frame_style(0, 0), FrameStyle::unicode);
  EXPECT_EQ(platform::terminal::frame_style(2, 1), FrameStyle::line_drawing);
  EXPECT_EQ(platform::terminal::frame_style(2, 2), FrameStyle::ascii);  // xterm -cjk_width
  EXPECT_EQ(platform::terminal::frame_style(2, 0), FrameStyle::ascii);
}

}  // namespace
