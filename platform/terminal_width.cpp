// The ambiguous-width probe, its setting, and the column count that the
// terminal library sees.
#include "platform/terminal_width.h"

#include <time.h>
#include <wchar.h>

#include <cstdlib>
#include <cstring>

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

// A cursor position report (ESC [ row ; column R) found in the input: where it
// starts, its length (0 for one not complete yet) and its numbers.
struct Report {
  std::size_t start = std::string::npos;
  std::size_t length = 0;
  int row = 0, column = 0;
};

// Reads a number at `i`; false when there is none, or the input ends in it.
bool read_number(const std::string& input, std::size_t& i, int& number, bool& incomplete) {
  const std::size_t first = i;
  number = 0;
  while (i < input.size() && is_digit(input[i])) number = number * 10 + (input[i++] - '0');
  incomplete = i == input.size();
  return i > first;
}

Report find_report(const std::string& input, std::size_t from) {
  for (std::size_t start = input.find('\x1B', from); start != std::string::npos;
       start = input.find('\x1B', start + 1)) {
    std::size_t i = start + 1;
    if (i == input.size()) return {start, 0};
    if (input[i++] != '[') continue;
    Report report{start, 0};
    bool incomplete = false;
    const bool has_row = read_number(input, i, report.row, incomplete);
    if (incomplete) return report;
    if (!has_row || input[i++] != ';') continue;
    const bool has_column = read_number(input, i, report.column, incomplete);
    if (incomplete) return report;
    if (!has_column || input[i] != 'R') continue;
    report.length = i + 1 - start;
    return report;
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

}  // namespace

WidthProbe probe_widths(ProbeLine& line, const ProbeSequences& sequences, int timeout_ms) {
  WidthProbe probe;
  if (sequences.enter_alternate_screen.empty() || sequences.leave_alternate_screen.empty() ||
      sequences.ask_cursor_position.empty())
    return probe;
  const std::string& ask = sequences.ask_cursor_position;
  line.send(sequences.enter_alternate_screen + "\x1B[2;1H\xE2\x94\x80" + ask +
            "\x1B[3;1H\x1B(0q\x1B(B" + ask + "\x1B[2;1H\x1B[2K\x1B[3;1H\x1B[2K" +
            sequences.leave_alternate_screen);
  std::string input;
  const long deadline = monotonic_ms() + timeout_ms;
  for (;;) {
    // Takes the complete answers out of the input.
    Report report;
    while ((report = find_report(input, 0)).length > 0) {
      if (report.row == ambiguous_row) probe.ambiguous_width = width_from_column(report.column);
      if (report.row == line_drawing_row)
        probe.line_drawing_width = width_from_column(report.column);
      input.erase(report.start, report.length);
    }
    const bool answered = probe.ambiguous_width != 0 && probe.line_drawing_width != 0;
    const long left = deadline - monotonic_ms();
    if (answered || left <= 0) {
      // The start of an answer cut off by the time-out is no key either.
      if (!answered && report.start != std::string::npos) input.erase(report.start);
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
