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

// Where a cursor position report (ESC [ row ; column R) starts in `input`,
// its length and its column; or where one starts that is not complete yet
// (length 0), or npos.
struct Report {
  std::size_t start = std::string::npos;
  std::size_t length = 0;
  int column = 0;
};

Report find_report(const std::string& input) {
  for (std::size_t start = input.find('\x1B'); start != std::string::npos;
       start = input.find('\x1B', start + 1)) {
    std::size_t i = start + 1;
    if (i == input.size()) return {start, 0, 0};
    if (input[i++] != '[') continue;
    const std::size_t row_start = i;
    while (i < input.size() && is_digit(input[i])) ++i;
    if (i == input.size()) return {start, 0, 0};
    if (i == row_start || input[i++] != ';') continue;
    int column = 0;
    const std::size_t column_start = i;
    while (i < input.size() && is_digit(input[i])) column = column * 10 + (input[i++] - '0');
    if (i == input.size()) return {start, 0, 0};
    if (i == column_start || input[i] != 'R') continue;
    return {start, i + 1 - start, column};
  }
  return {};
}

}  // namespace

WidthProbe probe_ambiguous_width(ProbeLine& line, const ProbeSequences& sequences, int timeout_ms) {
  WidthProbe probe;
  if (sequences.enter_alternate_screen.empty() || sequences.leave_alternate_screen.empty() ||
      sequences.ask_cursor_position.empty())
    return probe;
  // Row 2, so that the answer (ESC [ 2 ; n R) is never a function key's
  // sequence (ESC [ 1 ; n R is one) should it come late.
  line.send(sequences.enter_alternate_screen + "\x1B[2;1H\xE2\x94\x80" +
            sequences.ask_cursor_position + "\x1B[2;1H\x1B[2K" + sequences.leave_alternate_screen);
  std::string input;
  const long deadline = monotonic_ms() + timeout_ms;
  Report report;
  for (;;) {
    report = find_report(input);
    if (report.length > 0) break;
    const long left = deadline - monotonic_ms();
    if (left <= 0) break;
    input += line.receive(static_cast<int>(left));
  }
  if (report.length > 0) {
    probe.ambiguous_width = report.column >= 3 ? 2 : 1;
    input.erase(report.start, report.length);
  } else if (report.start != std::string::npos) {
    input.erase(report.start);  // the start of an answer cut off by the time-out
  }
  probe.other_input = std::move(input);
  return probe;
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
