// Time values: 32-bit seconds since 1970-01-01 00:00 UTC, as stored in the board
// and user files, with the display formats of the screens and the parser of the
// operator's date entries. Local time is the host's (TZ).
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace store {

enum class TimeFormat {
  date_time,             // "%y/%m/%d %H:%M:%S"         96/07/15 21:05:09
  date_time_kanji,       // "%y年%m月%d日 %H時%M分%S秒"  96年07月15日 21時05分09秒
  month_day_time,        // "%m/%d %H:%M"               07/15 21:05
  month_day_time_kanji,  // "%m月%d日 %H時%M分"          07月15日 21時05分
  date,                  // "%y/%m/%d"                  96/07/15
  date_kanji,            // "%y年%m月%d日"              96年07月15日
  month_day,             // "%m/%d"                     07/15
  month_day_kanji,       // "%m月%d日"                  07月15日
  time,                  // "%H:%M:%S"                  21:05:09
  time_kanji,            // "%H時%M分%S秒"              21時05分09秒
  hour_minute,           // "%H:%M"                     21:05
  hour_minute_kanji,     // "%H時%M分"                  21時05分
};

class TimeValue {
 public:
  TimeValue() = default;
  explicit TimeValue(std::uint32_t seconds) : seconds_(seconds) {}

  std::uint32_t seconds() const { return seconds_; }
  std::tm local() const;  // broken-down local time
  // Formats into the value's own text buffer and returns it.
  const char* format(TimeFormat pattern);
  // The value as signed seconds: "%s%02d:%02d:%02d" with sign, hours, minutes,
  // seconds of its absolute value ("-01:02:05"; hours may exceed two digits).
  const char* duration();

  // Parses "date time", "date" or "time" ("96/7/15 21:05", "7-15", "21:05:09");
  // unspecified date parts come from `now`. Nothing on a malformed text.
  static std::optional<TimeValue> parse(std::string_view text, std::time_t now);

 private:
  std::uint32_t seconds_ = 0;
  char text_[32] = {};
};

}  // namespace store
