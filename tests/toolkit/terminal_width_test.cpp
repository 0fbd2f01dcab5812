// The ambiguous-width probe against scripted terminals: what it sends, how it
// reads the answer, and that nothing of the answer is left for the keys.
#include "platform/terminal_width.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using platform::terminal::probe_ambiguous_width;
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

TEST(AmbiguousWidthProbe, ReadsTheAnswerAndLeavesTheRestForTheKeys) {
  struct Case {
    const char* what;
    std::vector<std::string> answer;
    int width;
    std::string other_input;
  };
  const Case cases[] = {
      {"two columns", {"\x1B[2;3R"}, 2, ""},
      {"one column", {"\x1B[2;2R"}, 1, ""},
      {"an answer in pieces", {"\x1B[", "2;3", "R"}, 2, ""},
      {"keys typed around the answer", {"ab\x1B[2;3Rc"}, 2, "abc"},
      {"an escape key before the answer", {"\x1B", "\x1B[2;3R"}, 2, "\x1B"},
      {"no answer", {}, 1, ""},
      {"an answer cut off by the time-out", {"x\x1B[2;"}, 1, "x"},
  };
  for (const Case& c : cases) {
    ScriptedLine line(c.answer);
    const auto probe = probe_ambiguous_width(line, xterm, 30);
    EXPECT_EQ(probe.ambiguous_width, c.width) << c.what;
    EXPECT_EQ(probe.other_input, c.other_input) << c.what;
    // The probe's character is wiped on the alternate screen, which is left:
    // the shell's screen is never written on.
    EXPECT_EQ(line.sent, "\x1B[?1049h\x1B[2;1H\xE2\x94\x80\x1B[6n\x1B[2;1H\x1B[2K\x1B[?1049l")
        << c.what;
  }
}

TEST(AmbiguousWidthProbe, TerminalWithoutTheSequencesIsNotAsked) {
  for (const ProbeSequences& lacking :
       {ProbeSequences{"", "", "\x1B[6n"}, ProbeSequences{"\x1B[?1049h", "\x1B[?1049l", ""}}) {
    ScriptedLine line({"\x1B[2;3R"});
    EXPECT_EQ(probe_ambiguous_width(line, lacking, 30).ambiguous_width, 1);
    EXPECT_EQ(line.sent, "");
  }
}

}  // namespace
