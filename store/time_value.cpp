// Time values are the host's 32-bit calendar seconds, read as unsigned so that
// the whole stored range converts. Display and parsing use the local time of TZ.
//
// The parser takes what the operator types into a date field:
//   "D", "M/D", "Y/M/D" (or with '-'), optionally followed by one blank and
//   "H", "H:M" or "H:M:S"; a lone word with ':' is a time today.
// Parts left out of the date come from `now`; parts left out of the time are 0.
// A year is taken modulo 1900, so 96 and 1996 are both 1996 and 2001 is 2001.
// Out-of-range fields (month 13, 25:00) are carried over by mktime; a 0 day,
// month or year, a stray character or a result outside the 32-bit range is
// refused.
#include "store/time_value.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>

namespace store {

namespace {

constexpr const char* kPatterns[] = {
    "%y/%m/%d %H:%M:%S",
    "%y年%m月%d日 %H時%M分%S秒",
    "%m/%d %H:%M",
    "%m月%d日 %H時%M分",
    "%y/%m/%d",
    "%y年%m月%d日",
    "%m/%d",
    "%m月%d日",
    "%H:%M:%S",
    "%H時%M分%S秒",
    "%H:%M",
    "%H時%M分",
};
static_assert(std::size(kPatterns) == static_cast<std::size_t>(TimeFormat::hour_minute_kanji) + 1);

// Numbers longer than this are refused rather than overflowed.
constexpr std::size_t kMaxDigits = 6;

// Reads up to three numbers separated by any of `separators`; the word must end
// right after a number. Returns the count read, 0 when the word is malformed.
int read_numbers(std::string_view word, std::string_view separators, int (&numbers)[3]) {
  int count = 0;
  std::size_t i = 0;
  while (true) {
    std::size_t start = i;
    int value = 0;
    while (i < word.size() && word[i] >= '0' && word[i] <= '9') {
      if (i - start == kMaxDigits) return 0;
      value = value * 10 + (word[i++] - '0');
    }
    if (i == start || count == 3) return 0;
    numbers[count++] = value;
    if (i == word.size()) return count;
    if (separators.find(word[i]) == std::string_view::npos) return 0;
    ++i;
  }
}

bool parse_date(std::string_view word, std::tm& tm) {
  int numbers[3] = {0, 0, 0};
  switch (read_numbers(word, "/-", numbers)) {
    case 1:
      tm.tm_mday = numbers[0];
      break;
    case 2:
      tm.tm_mon = numbers[0] - 1;
      tm.tm_mday = numbers[1];
      if (numbers[0] == 0) return false;
      break;
    case 3:
      tm.tm_year = numbers[0] % 1900;
      tm.tm_mon = numbers[1] - 1;
      tm.tm_mday = numbers[2];
      if (numbers[0] == 0 || numbers[1] == 0) return false;
      break;
    default:
      return false;
  }
  return tm.tm_mday != 0;
}

bool parse_time(std::string_view word, std::tm& tm) {
  int numbers[3] = {0, 0, 0};
  if (read_numbers(word, ":", numbers) == 0) return false;
  tm.tm_hour = numbers[0];
  tm.tm_min = numbers[1];
  tm.tm_sec = numbers[2];
  return true;
}

}  // namespace

std::tm TimeValue::local() const {
  std::time_t t = seconds_;
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

const char* TimeValue::format(TimeFormat pattern) {
  std::tm tm = local();
  if (std::strftime(text_, sizeof text_, kPatterns[static_cast<int>(pattern)], &tm) == 0)
    text_[0] = '\0';
  return text_;
}

const char* TimeValue::duration() {
  long long value = static_cast<std::int32_t>(seconds_);
  long long magnitude = std::llabs(value);
  std::snprintf(text_, sizeof text_, "%s%02d:%02d:%02d", value < 0 ? "-" : "",
                static_cast<int>(magnitude / 3600), static_cast<int>(magnitude / 60 % 60),
                static_cast<int>(magnitude % 60));
  return text_;
}

std::optional<TimeValue> TimeValue::parse(std::string_view text, std::time_t now) {
  std::tm tm{};
  if (localtime_r(&now, &tm) == nullptr) return std::nullopt;
  tm.tm_hour = tm.tm_min = tm.tm_sec = 0;

  std::size_t blank = text.find(' ');
  bool ok;
  if (blank != std::string_view::npos)
    ok = parse_date(text.substr(0, blank), tm) && parse_time(text.substr(blank + 1), tm);
  else if (text.find(':') != std::string_view::npos)
    ok = parse_time(text, tm);
  else
    ok = parse_date(text, tm);
  if (!ok) return std::nullopt;

  tm.tm_isdst = -1;
  std::time_t seconds = std::mktime(&tm);
  if (seconds < 0 || seconds > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return TimeValue(static_cast<std::uint32_t>(seconds));
}

}  // namespace store
