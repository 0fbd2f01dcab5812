// The ambiguous-width probe, its setting, and the column count that the
// terminal library sees.
#include "platform/terminal_width.h"

#include <time.h>
#include <wchar.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform::terminal {

namespace {

bool ambiguous_characters_wide = false;

long monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// A control sequence found in the input, ESC [ [?] numbers [intermediates]
// final, as the terminal's answers are: where it starts and its length (0 for
// one not complete yet).
struct Sequence {
  std::size_t start = std::string::npos;
  std::size_t length = 0;
  bool private_marker = false;
  std::vector<int> numbers;
  std::string ending;  // the intermediate bytes and the final byte
};

Sequence find_sequence(const std::string& input, std::size_t from) {
  for (std::size_t start = input.find('\x1B', from); start != std::string::npos;
       start = input.find('\x1B', start + 1)) {
    std::size_t i = start + 1;
    Sequence sequence;
    sequence.start = start;
    if (i == input.size()) return sequence;
    if (input[i++] != '[') continue;
    if (i < input.size() && input[i] == '?') {
      sequence.private_marker = true;
      ++i;
    }
    sequence.numbers.push_back(0);
    for (; i < input.size() && (is_digit(input[i]) || input[i] == ';'); ++i) {
      int& number = sequence.numbers.back();
      if (input[i] == ';')
        sequence.numbers.push_back(0);
      else
        number = std::min(number * 10 + (input[i] - '0'), 99999);
    }
    while (i < input.size() && input[i] >= 0x20 && input[i] <= 0x2F) sequence.ending += input[i++];
    if (i == input.size()) return sequence;
    if (input[i] < 0x40 || input[i] > 0x7E) continue;
    sequence.ending += input[i];
    sequence.length = i + 1 - start;
    return sequence;
  }
  return {};
}

// The probe's rows: the answers tell them apart, and neither answer
// (ESC [ 2 ; n R, ESC [ 3 ; n R) is a function key's sequence, as
// ESC [ 1 ; n R is, should it come late.
constexpr int ambiguous_row = 2;
constexpr int line_drawing_row = 3;

int width_from_column(int column) {
  return column >= 3 ? 2 : 1;
}

// Notes what an answer tells: a cursor position report (ESC [ row ; column R)
// or the report of the alternate-scroll mode (ESC [ ? 1007 ; state $ y).
bool take_answer(const Sequence& sequence, WidthProbe& probe) {
  if (sequence.numbers.size() != 2) return false;
  const int first = sequence.numbers[0], second = sequence.numbers[1];
  if (!sequence.private_marker && sequence.ending == "R") {
    if (first == ambiguous_row) probe.ambiguous_width = width_from_column(second);
    if (first == line_drawing_row) probe.line_drawing_width = width_from_column(second);
    return first == ambiguous_row || first == line_drawing_row;
  }
  if (sequence.private_marker && sequence.ending == "$y" && first == 1007) {
    probe.alternate_scroll = second;
    return true;
  }
  return false;
}

}  // namespace

WidthProbe probe_widths(ProbeLine& line, const ProbeSequences& sequences, int timeout_ms) {
  WidthProbe probe;
  if (sequences.enter_alternate_screen.empty() || sequences.leave_alternate_screen.empty() ||
      sequences.ask_cursor_position.empty())
    return probe;
  const std::string& ask = sequences.ask_cursor_position;
  // The mode question first: terminals answer in order, so its answer, if
  // any, is in once the positions are.
  line.send(sequences.enter_alternate_screen + "\x1B[?1007$p\x1B[2;1H\xE2\x94\x80" + ask +
            "\x1B[3;1H\x1B(0q\x1B(B" + ask + "\x1B[2;1H\x1B[2K\x1B[3;1H\x1B[2K" +
            sequences.leave_alternate_screen);
  std::string input;
  const long deadline = monotonic_ms() + timeout_ms;
  for (;;) {
    // Takes the answers out of the input; other sequences are keys.
    Sequence sequence;
    for (std::size_t from = 0; (sequence = find_sequence(input, from)).length > 0;) {
      if (!take_answer(sequence, probe)) {
        from = sequence.start + sequence.length;
        continue;
      }
      input.erase(sequence.start, sequence.length);
      from = sequence.start;
    }
    const bool answered = probe.ambiguous_width != 0 && probe.line_drawing_width != 0;
    const long left = deadline - monotonic_ms();
    if (answered || left <= 0) {
      // The start of an answer cut off by the time-out is no key either.
      if (!answered && sequence.start != std::string::npos) input.erase(sequence.start);
      break;
    }
    input += line.receive(static_cast<int>(left));
  }
  probe.other_input = std::move(input);
  return probe;
}

FrameStyle frame_style(int ambiguous_width, int line_drawing_width) {
  if (ambiguous_width != 2) return FrameStyle::unicode;
  return line_drawing_width == 1 ? FrameStyle::line_drawing : FrameStyle::ascii;
}

std::optional<int> ambiguous_width_setting() {
  const char* value = std::getenv("KZ_AMBIGUOUS_WIDTH");
  if (value == nullptr) return std::nullopt;
  if (std::strcmp(value, "1") == 0) return 1;
  if (std::strcmp(value, "2") == 0) return 2;
  return std::nullopt;
}

void set_ambiguous_wide(bool wide) {
  ambiguous_characters_wide = wide;
}

bool ambiguous_wide() {
  return ambiguous_characters_wide;
}

}  // namespace platform::terminal

// The terminal library counts columns with wcwidth, and the C library counts
// every ambiguous character as one. This definition takes its place in the
// programs, so that when the terminal draws them two columns wide the library
// counts two as well and keeps its idea of the cursor right: every character
// beyond ASCII that the C library counts as one column, apart from the
// half-width katakana, which are narrow everywhere. wcswidth is the C
// library's own count.
extern "C" int wcwidth(wchar_t character) noexcept {
  const int width = wcswidth(&character, 1);
  if (platform::terminal::ambiguous_characters_wide && width == 1 && character >= 0x80 &&
      !(character >= 0xFF61 && character <= 0xFF9F))
    return 2;
  return width;
}
