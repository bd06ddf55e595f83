/*
 * Checks the parser that turns ISO date and time texts into a count of ticks since 0001-01-01, in
 * UTC. Expected values are built from a day count plus hours, minutes and seconds, with the Unix
 * epoch as an independent anchor. One table lists spellings that must give an exact instant,
 * another lists texts that must be refused, and the remaining tests cover embedded NULs, ordering
 * across zones and leap years.
 */
#include "data/IsoDateTime.h"

#include <gtest/gtest.h>

#include <string>

namespace tovo {
namespace {

// A tick is 100 ns, so seven fraction digits are a tick count as they stand: .1234567 is 1234567
// ticks.
constexpr int64_t kSecond = IsoDateTime::kTicksPerSecond;
constexpr int64_t kMinute = 60 * kSecond;
constexpr int64_t kHour = 60 * kMinute;
constexpr int64_t kDay = IsoDateTime::kTicksPerDay;

// 1970-01-01 in ticks since 0001-01-01: a widely published constant, so the day count
// is checked against something it did not compute itself.
constexpr int64_t kUnixEpoch = 621355968000000000;

// Midnight at the start of the date; 0001-01-01 is day 0.
int64_t Day(int y, int m, int d) { return IsoDateTime::DaysFromCivil(y, m, d) * kDay; }

struct Valid {
  const char* text;
  int64_t ticks;
};

TEST(IsoDateTime, ReadsEveryAcceptedSpelling) {
  // Many spellings below name this one instant. A text without a zone is read as UTC, and an
  // offset is subtracted: 14:30 at +02:30 is 12:00. That can cross a date, as 01:00 on the 16th at
  // +13:00 is noon on the 15th.
  const int64_t noon = Day(2023, 6, 15) + 12 * kHour;
  const Valid cases[] = {
      {"1970-01-01", kUnixEpoch},
      {"1970-01-01T00:00:00Z", kUnixEpoch},
      {"0001-01-01", 0},
      {"2023-06-15", Day(2023, 6, 15)},
      {"2023-06-15T12:00", noon},
      {"2023-06-15 12:00", noon},
      {"2023-06-15T12:00:00", noon},
      {"2023-06-15T12:00:00Z", noon},
      {"2023-06-15T12:00Z", noon},
      {"2023-06-15T12:00:07", noon + 7 * kSecond},
      {"2023-06-15T12:00:07.5", noon + 7 * kSecond + kSecond / 2},
      {"2023-06-15T12:00:07.1234567", noon + 7 * kSecond + 1234567},
      {"2023-06-15T12:00:07.123456789", noon + 7 * kSecond + 1234567},  // past 100 ns is cut off
      {"2023-06-15T14:30:00+02:30", noon},
      {"2023-06-15T14:30:00+0230", noon},
      {"2023-06-15T09:00:00-03:00", noon},
      {"2023-06-15T09:00-0300", noon},
      {"2023-06-15T12:00:00-00:00", noon},
      {"2023-06-16T01:00:00+13:00", noon},
      {"2023-06-14T23:00:00-13:00", noon},
      {"2024-02-29T00:00:00", Day(2024, 2, 29)},
      {"2000-02-29", Day(2000, 2, 29)},
      {"2023-12-31T23:59:59.9999999", Day(2024, 1, 1) - 1},
      {"9999-12-31T23:59:59", Day(9999, 12, 31) + kDay - kSecond},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = IsoDateTime::Parse(c.text);
    // Stops the test before the next line reads an empty result.
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, c.ticks);
  }
}

TEST(IsoDateTime, RefusesImpossibleOrMalformedTexts) {
  // Fields need their full width, and nothing may precede or follow the text. Hour 24 and second
  // 60 are refused, a fraction needs seconds before it and digits after it, and an offset needs
  // its minutes. 1900 and 2100 are not leap years, so their February 29 fails.
  const char* cases[] = {
      "",
      "2023",
      "2023-06",
      "2023-6-15",
      "23-06-15",
      "2023/06/15",
      "0000-01-01",
      "2023-00-10",
      "2023-13-01",
      "2023-06-00",
      "2023-06-31",
      "2023-02-29",
      "1900-02-29",
      "2100-02-29",
      "2023-06-15T",
      "2023-06-15T12",
      "2023-06-15T1200",
      "2023-06-15T12:0",
      "2023-06-15T24:00",
      "2023-06-15T24:00:00",
      "2023-06-15T23:60",
      "2023-06-15T23:59:60",
      "2023-06-15T12:00:00.",
      "2023-06-15T12:00.5",
      "2023-06-15T12:00:00ZZ",
      "2023-06-15T12:00:00+2",
      "2023-06-15T12:00:00+02",
      "2023-06-15T12:00:00+02:",
      "2023-06-15T12:00:00+24:00",
      "2023-06-15T12:00:00+02:60",
      "2023-06-15T12:00:00 +02:00",
      "2023-06-15t12:00:00",
      "2023-06-15T12:00:00z",
      "2023-06-15_12:00",
      "2023-06-15Z",
      " 2023-06-15",
      "2023-06-15 ",
      "2023-06-15T12:00:00Zjunk",
      "2023-06-15junk",
      "２023-06-15",
      "0001-01-01T00:00:00+01:00",  // before the first representable instant
      "9999-12-31T23:00:00-01:00",  // after the last
  };
  for (const char* text : cases) {
    EXPECT_FALSE(IsoDateTime::Parse(text).has_value()) << '"' << text << '"';
  }
}

TEST(IsoDateTime, EmbeddedNulIsTrailingGarbage) {
  // The explicit length keeps the NUL as an eleventh character; without it the string would end
  // there and be a valid date.
  const std::string text("2023-06-15\0", 11);
  EXPECT_FALSE(IsoDateTime::Parse(text).has_value());
}

TEST(IsoDateTime, OrdersInstantsAcrossZones) {
  // 10:00 in Tokyo is earlier than 03:00 UTC on the same day.
  const auto tokyo = IsoDateTime::Parse("2023-06-15T10:00:00+09:00");
  const auto utc = IsoDateTime::Parse("2023-06-15T03:00:00Z");
  // Both must have parsed, since comparing the values reads through them.
  ASSERT_TRUE(tokyo && utc);
  EXPECT_LT(*tokyo, *utc);
}

TEST(IsoDateTime, LeapYearRule) {
  // The four years cover the rule's branches: divisible by 4, by 400, by 100 alone, and by none of
  // these.
  EXPECT_TRUE(IsoDateTime::IsLeapYear(2024));
  EXPECT_TRUE(IsoDateTime::IsLeapYear(2000));
  EXPECT_FALSE(IsoDateTime::IsLeapYear(1900));
  EXPECT_FALSE(IsoDateTime::IsLeapYear(2023));
  // 400 years hold exactly 146,097 days; a wrong century rule breaks this.
  EXPECT_EQ(IsoDateTime::DaysFromCivil(2001, 1, 1) - IsoDateTime::DaysFromCivil(1601, 1, 1), 146097);
}

}  // namespace
}  // namespace tovo
