/*
 * Checks the game's date type: calendar fields, carrying and clamping, arithmetic, text, time
 * zones and the replaceable clock. A value is a count of ticks from the start of year 1 plus a
 * kind, UTC or local, and conversions between the kinds depend on the process's current time zone.
 * Tests that convert therefore set a zone first with ScopedTimeZone. The clock override is shared
 * by the whole process, so the test that sets it must clear it again.
 */
#include "data/DateTime.h"

#include <vector>

#include <gtest/gtest.h>

#include "ScopedTimeZone.h"

namespace {

using tovo::DateTime;
using tovo::DateTimeKind;
using tovo::DayOfWeek;
using tovo::TimeSpan;

// Builds a UTC value, which names an instant whatever time zone is set.
DateTime Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return DateTime::FromDate(y, mo, d, h, mi, s, 0, DateTimeKind::Utc);
}

// Builds a wall-clock reading. Which instant it means is settled by the time zone in force when it
// is converted.
DateTime Local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return DateTime::FromDate(y, mo, d, h, mi, s, 0, DateTimeKind::Local);
}

TEST(DateTimeTest, CalendarFields) {
  struct Case {
    int y, mo, d;
    DayOfWeek dow;
    int dayOfYear;
  };
  // The first and last representable dates, the Unix epoch, and both sides of the leap-year rule.
  // 2000 is a leap year although it divides by 100, so 29 February is day 31 + 29 = 60, and 31
  // December is day 366 in 2024 but 365 in 2023.
  const std::vector<Case> cases = {
      {1, 1, 1, DayOfWeek::Monday, 1},        {1970, 1, 1, DayOfWeek::Thursday, 1},
      {2000, 2, 29, DayOfWeek::Tuesday, 60},  {2024, 12, 31, DayOfWeek::Tuesday, 366},
      {2023, 12, 31, DayOfWeek::Sunday, 365}, {9999, 12, 31, DayOfWeek::Friday, 365},
  };
  for (const Case& c : cases) {
    const DateTime t = DateTime::FromDate(c.y, c.mo, c.d, 13, 14, 15, 160);
    EXPECT_EQ(t.Year(), c.y);
    EXPECT_EQ(t.Month(), c.mo);
    EXPECT_EQ(t.Day(), c.d);
    EXPECT_EQ(t.Hour(), 13);
    EXPECT_EQ(t.Minute(), 14);
    EXPECT_EQ(t.Second(), 15);
    EXPECT_EQ(t.Millisecond(), 160);
    EXPECT_EQ(t.DayOfWeek(), c.dow) << t.ToString();
    EXPECT_EQ(t.DayOfYear(), c.dayOfYear) << t.ToString();
  }
  EXPECT_EQ(DateTime::FromDate(1, 1, 1).Ticks(), 0);
  EXPECT_EQ(DateTime::FromDate(1970, 1, 1).Ticks(), DateTime::kUnixEpochTicks);
  // A millisecond holds 10,000 ticks, so 9,999 more after .999 reach the very last tick of year
  // 9999.
  EXPECT_EQ(DateTime::FromDate(9999, 12, 31, 23, 59, 59, 999).AddTicks(9'999).Ticks(),
            DateTime::kMaxTicks);
}

TEST(DateTimeTest, FieldsOutOfRangeCarryOver) {
  EXPECT_EQ(DateTime::FromDate(2023, 13, 1).ToString(), "2024-01-01 00:00:00");
  // Day 0 is the day before the 1st, which is 29 February in a leap year. Month 0 in the next
  // check is likewise December of the year before.
  EXPECT_EQ(DateTime::FromDate(2024, 3, 0).ToString(), "2024-02-29 00:00:00");
  EXPECT_EQ(DateTime::FromDate(2024, 0, 1).ToString(), "2023-12-01 00:00:00");
  // Carries from the smallest unit up: 61 s is 1 min 1 s, 62 min is 1 h 2 min, and 26 h is one day
  // and 2 h.
  EXPECT_EQ(DateTime::FromDate(2024, 1, 1, 25, 61, 61).ToString(), "2024-01-02 02:02:01");
  // A date before year 1 is clamped to the smallest value instead of giving negative ticks.
  EXPECT_EQ(DateTime::FromDate(0, 1, 1).Ticks(), DateTime::kMinTicks);
  EXPECT_EQ(DateTime::FromDate(2024, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc).Kind(), DateTimeKind::Utc);
}

TEST(DateTimeTest, ArithmeticKeepsKindAndStaysInRange) {
  const DateTime start = Local(2024, 2, 28, 23, 59, 30);
  EXPECT_EQ(start.AddSeconds(45).ToString(), "2024-02-29 00:00:15");
  // The exact result is half a second past midnight; the text leaves out the fraction.
  EXPECT_EQ(start.AddMilliseconds(30'500).ToString(), "2024-02-29 00:00:00");
  EXPECT_EQ(start.AddDays(1).Kind(), DateTimeKind::Local);
  // The four arguments are days, hours, minutes and seconds. One day leads to 29 February
  // 23:59:30, and the 30 seconds then cross into March.
  EXPECT_EQ((start + TimeSpan(1, 0, 0, 30)).ToString(), "2024-03-01 00:00:00");

  // The span crosses the leap day: from 27 February 10:30, three days lead to 1 March 10:30, and 1
  // h 30 min remain.
  const TimeSpan gap = Local(2024, 3, 1, 12) - Local(2024, 2, 27, 10, 30);
  EXPECT_EQ(gap.Days(), 3);
  EXPECT_EQ(gap.Hours(), 1);
  EXPECT_EQ(gap.Minutes(), 30);
  EXPECT_DOUBLE_EQ(gap.TotalMilliseconds(), (3 * 24 + 1.5) * 3'600'000.0);
  EXPECT_LT(Local(2024, 1, 1), Local(2024, 1, 2));

  EXPECT_EQ(DateTime::FromDate(1, 1, 1).AddSeconds(-1).Ticks(), DateTime::kMinTicks);
  // The plain sum would overflow a signed 64-bit integer, which is undefined in C++, so the limit
  // has to be tested before adding.
  EXPECT_EQ(DateTime(DateTime::kMaxTicks).AddTicks(INT64_MAX).Ticks(), DateTime::kMaxTicks);
  // INT64_MIN has no positive counterpart, so an Add that negates its argument would overflow
  // here.
  EXPECT_EQ(DateTime(DateTime::kMaxTicks).Add(TimeSpan(INT64_MIN)).Ticks(), DateTime::kMinTicks);
}

TEST(DateTimeTest, DateAndToString) {
  const DateTime t = DateTime::FromDate(7, 8, 9, 10, 11, 12, 999, DateTimeKind::Local);
  EXPECT_EQ(t.ToString(), "0007-08-09 10:11:12");
  EXPECT_EQ(t.Date().ToString(), "0007-08-09 00:00:00");
  EXPECT_EQ(t.Date().Kind(), DateTimeKind::Local);
  // TimeOfDay keeps the 999 ms that the text above drops.
  EXPECT_EQ(t.TimeOfDay(), TimeSpan(10, 11, 12) + TimeSpan::FromMilliseconds(999));
}

// An instant, the wall clock expected for it in the zone, and the offset, which is local time
// minus UTC and so negative west of Greenwich.
struct ZoneCase {
  const char* zone;
  DateTime utc;
  const char* local;
  TimeSpan offset;
};

TEST(DateTimeTest, ConvertsWithTheOffsetOfTheInstant) {
  // New York and Chatham appear in both January and July, because the offset must come from the
  // converted instant and not from today's date. Chatham is in the southern hemisphere, so its
  // larger offset falls in January: 12:00 plus 13:45 is 01:45 the next day.
  const std::vector<ZoneCase> cases = {
      {"UTC", Utc(2024, 6, 1, 12), "2024-06-01 12:00:00", TimeSpan(0, 0, 0)},
      {"Asia/Kolkata", Utc(2024, 6, 1, 20, 0), "2024-06-02 01:30:00", TimeSpan(5, 30, 0)},
      {"America/New_York", Utc(2024, 1, 15, 12), "2024-01-15 07:00:00", -TimeSpan(5, 0, 0)},
      {"America/New_York", Utc(2024, 7, 15, 12), "2024-07-15 08:00:00", -TimeSpan(4, 0, 0)},
      {"Pacific/Chatham", Utc(2024, 1, 15, 12), "2024-01-16 01:45:00", TimeSpan(13, 45, 0)},
      {"Pacific/Chatham", Utc(2024, 7, 15, 12), "2024-07-16 00:45:00", TimeSpan(12, 45, 0)},
      // Before standard time the zones ran on local mean time.
      {"Asia/Kolkata", Utc(1, 1, 1), "0001-01-01 05:53:28", TimeSpan(5, 53, 28)},
  };
  for (const ZoneCase& c : cases) {
    // Set inside the loop and before any conversion, so each case runs in its own zone.
    datestest::ScopedTimeZone zone(c.zone);
    const DateTime local = c.utc.ToLocalTime();
    EXPECT_EQ(local.Kind(), DateTimeKind::Local);
    EXPECT_EQ(local.ToString(), c.local) << c.zone;
    EXPECT_EQ(DateTime::UtcOffset(c.utc), c.offset) << c.zone;
    // UtcOffset accepts either kind and must give the same answer for the instant and for its
    // local reading.
    EXPECT_EQ(DateTime::UtcOffset(local), c.offset) << c.zone;
    EXPECT_EQ(local.ToUniversalTime().Ticks(), c.utc.Ticks()) << c.zone;
    EXPECT_EQ(local.ToUniversalTime().Kind(), DateTimeKind::Utc);
  }
}

TEST(DateTimeTest, RepeatedHourKeepsItsInstantSkippedHourMovesForward) {
  datestest::ScopedTimeZone zone("America/New_York");
  // 2023-11-05: the clocks went back from 02:00 EDT to 01:00 EST.
  const DateTime firstPass = Utc(2023, 11, 5, 5, 30);
  // An hour after the first pass, yet the same wall clock: 05:30 less 4 h and 06:30 less 5 h are
  // both 01:30.
  const DateTime secondPass = Utc(2023, 11, 5, 6, 30);
  EXPECT_EQ(firstPass.ToLocalTime().ToString(), "2023-11-05 01:30:00");
  EXPECT_EQ(secondPass.ToLocalTime().ToString(), "2023-11-05 01:30:00");
  // Both local values read alike, so ticks alone cannot lead back to the right instant. A value
  // made by ToLocalTime has to carry which pass it came from.
  EXPECT_EQ(firstPass.ToLocalTime().ToUniversalTime().Ticks(), firstPass.Ticks());
  EXPECT_EQ(secondPass.ToLocalTime().ToUniversalTime().Ticks(), secondPass.Ticks());
  // A reading made up without an instant is taken as the later one.
  EXPECT_EQ(Local(2023, 11, 5, 1, 30).ToUniversalTime().Ticks(), secondPass.Ticks());

  // 2024-03-10: 02:30 never happened; it is read with the offset from before the jump.
  const DateTime skipped = Local(2024, 3, 10, 2, 30);
  // Read at the winter offset, 02:30 plus 5 h is 07:30 UTC. By then summer time applies, so going
  // back gives 07:30 less 4 h, or 03:30.
  EXPECT_EQ(skipped.ToUniversalTime().Ticks(), Utc(2024, 3, 10, 7, 30).Ticks());
  EXPECT_EQ(skipped.ToUniversalTime().ToLocalTime().ToString(), "2024-03-10 03:30:00");
}

TEST(DateTimeTest, NowFollowsTheZoneAndTheOverride) {
  datestest::ScopedTimeZone zone("Asia/Kolkata");
  // The two clock reads happen at slightly different moments and in no fixed order, so the
  // difference can have either sign. Hence the absolute value and the five-second allowance.
  const TimeSpan drift = DateTime::Now() - DateTime::UtcNow() - TimeSpan(5, 30, 0);
  EXPECT_LT(drift.Duration(), TimeSpan::FromSeconds(5));
  EXPECT_EQ(DateTime::Now().Kind(), DateTimeKind::Local);
  EXPECT_EQ(DateTime::UtcNow().Kind(), DateTimeKind::Utc);

  DateTime::SetNowOverride(Utc(2024, 5, 6, 20, 8, 9));
  EXPECT_EQ(DateTime::UtcNow().Ticks(), Utc(2024, 5, 6, 20, 8, 9).Ticks());
  // 20:08:09 plus 5:30 passes midnight, so Now and Today are already on the 7th while UTC is still
  // on the 6th.
  EXPECT_EQ(DateTime::Now().ToString(), "2024-05-07 01:38:09");
  EXPECT_EQ(DateTime::Today().ToString(), "2024-05-07 00:00:00");
  EXPECT_EQ(DateTime::Today().Kind(), DateTimeKind::Local);

  // A local override is the wall clock; moving it along moves both clocks.
  DateTime::SetNowOverride(DateTime::Now().AddMinutes(30));
  // Thirty minutes were added to 01:38:09 local time. The override is local this time, so UtcNow
  // must be derived by taking off the 5:30 offset.
  EXPECT_EQ(DateTime::Now().ToString(), "2024-05-07 02:08:09");
  EXPECT_EQ(DateTime::UtcNow().ToString(), "2024-05-06 20:38:09");

  // Gives the real clock back; otherwise later tests in the same process would see a frozen time.
  // The checks above are EXPECTs, which carry on after a failure, so this line is still reached.
  DateTime::SetNowOverride(std::nullopt);
  EXPECT_GT(DateTime::UtcNow().Year(), 2023);
}

}  // namespace
