// Time values against fixed instants. Every test pins TZ and passes its own
// `now`, so nothing depends on the machine's zone or clock.
#include "store/time_value.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>

#include "support/temp_tree.h"

namespace {

constexpr std::uint32_t kInstant = 837464709;  // 1996-07-15 21:05:09 UTC, a Monday

class TimeValueTest : public ::testing::Test {
 protected:
  void SetUp() override { use_zone("UTC"); }
  void TearDown() override {
    zone_.reset();
    tzset();
  }
  void use_zone(const char* tz) {
    zone_.reset();
    zone_.emplace("TZ", tz);
    tzset();
  }

 private:
  std::optional<testing_support::ScopedEnv> zone_;
};

TEST_F(TimeValueTest, LocalGivesTheBrokenDownFields) {
  std::tm tm = store::TimeValue(kInstant).local();
  EXPECT_EQ(tm.tm_sec, 9);
  EXPECT_EQ(tm.tm_min, 5);
  EXPECT_EQ(tm.tm_hour, 21);
  EXPECT_EQ(tm.tm_mday, 15);
  EXPECT_EQ(tm.tm_mon, 6);
  EXPECT_EQ(tm.tm_year, 96);
  EXPECT_EQ(tm.tm_wday, 1);
  EXPECT_EQ(tm.tm_yday, 196);
  EXPECT_EQ(tm.tm_isdst, 0);

  use_zone("JST-9");
  tm = store::TimeValue(kInstant).local();
  EXPECT_EQ(tm.tm_mday, 16);
  EXPECT_EQ(tm.tm_hour, 6);
}

TEST_F(TimeValueTest, FormatsEveryPattern) {
  struct Case {
    store::TimeFormat pattern;
    const char* expected;
  };
  using F = store::TimeFormat;
  const Case cases[] = {
      {F::date_time, "96/07/15 21:05:09"},
      {F::date_time_kanji, "96年07月15日 21時05分09秒"},
      {F::month_day_time, "07/15 21:05"},
      {F::month_day_time_kanji, "07月15日 21時05分"},
      {F::date, "96/07/15"},
      {F::date_kanji, "96年07月15日"},
      {F::month_day, "07/15"},
      {F::month_day_kanji, "07月15日"},
      {F::time, "21:05:09"},
      {F::time_kanji, "21時05分09秒"},
      {F::hour_minute, "21:05"},
      {F::hour_minute_kanji, "21時05分"},
  };
  store::TimeValue value(kInstant);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.pattern));
    EXPECT_STREQ(value.format(c.pattern), c.expected);
  }
  // The longest text, byte by byte: 25 bytes of Shift-JIS.
  EXPECT_STREQ(value.format(F::date_time_kanji),
               "96\x94\x4E"
               "07\x8C\x8E"
               "15\x93\xFA"
               " 21\x8E\x9E"
               "05\x95\xAA"
               "09\x95\x62");
}

TEST_F(TimeValueTest, FormatsInLocalTimeOverTheWholeUnsignedRange) {
  use_zone("JST-9");
  EXPECT_STREQ(store::TimeValue(kInstant).format(store::TimeFormat::date_time),
               "96/07/16 06:05:09");
  use_zone("UTC");
  EXPECT_STREQ(store::TimeValue(0xFFFFFFFFu).format(store::TimeFormat::date_time),
               "06/02/07 06:28:15");  // 2106, past the signed range
}

TEST_F(TimeValueTest, DurationIsSignedWithUnlimitedHours) {
  struct Case {
    std::uint32_t seconds;
    const char* expected;
  };
  const Case cases[] = {
      {0, "00:00:00"},
      {static_cast<std::uint32_t>(-3725), "-01:02:05"},
      {360000, "100:00:00"},
      {3599, "00:59:59"},
      {0xFFFFFFFFu, "-00:00:01"},
      {0x7FFFFFFFu, "596523:14:07"},
      {0x80000000u, "-596523:14:08"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    store::TimeValue value(c.seconds);
    EXPECT_STREQ(value.duration(), c.expected);
  }
}

TEST_F(TimeValueTest, ParsesDateAndTimeWordsFillingInFromNow) {
  struct Case {
    const char* text;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {"96/7/15 21:05:09", 837464709},
      {"1996-07-15 21:05", 837464700},  // 96 and 1996 are the same year
      {"15 21", 837464400},             // day of this month, hour only
      {"3 8:30", 836382600},
      {"12-25 23:59:59", 851558399},  // month and day of this year
      {"8/1 1", 838861200},
      {"2001/3/4 5:6:7", 983682367},  // 2001 stays 2001
      {"2001/1/1", 978307200},        // a date alone is at 00:00:00
      {"7/3", 836352000},
      {"3", 836352000},
      {"21", 837907200},       // a lone number is a day, not an hour
      {"8:30:15", 837419415},  // a lone time is today
      {"21:05", 837464700},
  };
  const std::time_t now = kInstant;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<store::TimeValue> value = store::TimeValue::parse(c.text, now);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->seconds(), c.expected);
  }
}

TEST_F(TimeValueTest, RefusesMalformedTextsAndZeroDateParts) {
  const char* const cases[] = {
      "",               // nothing typed
      " ",              // empty date and time words
      "0",              // day 0
      "7/0",            // day 0
      "0/15",           // month 0
      "0/7/15",         // year 0
      "96/0/15 12:00",  // month 0 with a time
      "96/7/15/1",      // four numbers
      "7/",             // separator without a number
      "/7",
      "7//15",
      "7.15",
      "96/7/15x",  // trailing garbage in the date word
      "96/7/15 21:05x",
      "96/7/15 21:",
      "96/7/15 21::05",
      "96/7/15 21/05",
      "96/7/15 ",        // blank without a time word
      "96/7/15  21:05",  // the time word starts with the second blank
      "21:05:09:00",
      "12:30 7/15",  // time first
      "-5",
      "1234567",  // longer than any date part
      "99999999999999999999 0:0",
      "1969/12/31",  // before the first representable second
  };
  const std::time_t now = kInstant;
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(store::TimeValue::parse(text, now).has_value());
  }
}

TEST_F(TimeValueTest, ParsesInLocalTime) {
  use_zone("JST-9");
  // At kInstant it is already 1996-07-16 06:05:09 in Japan.
  const std::time_t now = kInstant;
  std::optional<store::TimeValue> today = store::TimeValue::parse("9:00", now);
  ASSERT_TRUE(today.has_value());
  EXPECT_EQ(today->seconds(), 837475200u);  // 1996-07-16 00:00 UTC
  EXPECT_STREQ(today->format(store::TimeFormat::date_time), "96/07/16 09:00:00");

  std::optional<store::TimeValue> dated = store::TimeValue::parse("96/7/15 21:05:09", now);
  ASSERT_TRUE(dated.has_value());
  EXPECT_EQ(dated->seconds(), kInstant - 9 * 3600);
}

}  // namespace
