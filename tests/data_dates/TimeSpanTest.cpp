/*
 * Checks a signed count of 100 ns ticks as it is split into components, formatted as text, and
 * built from floating-point amounts. Table rows feed a tick count to the accessors and to
 * ToString, while the second test covers rounding, clamping, negation and comparison.
 */
#include "data/TimeSpan.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

using tovo::TimeSpan;

// The text is both the expected ToString result and the label printed when a component check
// fails.
struct ComponentCase {
  int64_t ticks;
  int days, hours, minutes, seconds, milliseconds;
  const char* text;
};

TEST(TimeSpanTest, ComponentsTruncateTowardZero) {
  // Components carry the sign of the span: minus 90 minutes gives -1 hour and -30 minutes.
  // 5'678'900 extra ticks are 567.89 ms, so Milliseconds gives 567 while the text keeps the seven
  // digits.
  const std::vector<ComponentCase> cases = {
      {0, 0, 0, 0, 0, 0, "00:00:00"},
      {TimeSpan(1, 2, 3, 4).Ticks() + 5'678'900, 1, 2, 3, 4, 567, "1.02:03:04.5678900"},
      {TimeSpan(0, 23, 59, 59).Ticks(), 0, 23, 59, 59, 0, "23:59:59"},
      {-TimeSpan(0, 1, 30, 0).Ticks(), 0, -1, -30, 0, 0, "-01:30:00"},
      {-TimeSpan(2, 0, 0, 1).Ticks() - 1, -2, 0, 0, -1, 0, "-2.00:00:01.0000001"},
      {9'999, 0, 0, 0, 0, 0, "00:00:00.0009999"},
  };
  for (const ComponentCase& c : cases) {
    const TimeSpan span(c.ticks);
    EXPECT_EQ(span.Days(), c.days) << c.text;
    EXPECT_EQ(span.Hours(), c.hours) << c.text;
    EXPECT_EQ(span.Minutes(), c.minutes) << c.text;
    EXPECT_EQ(span.Seconds(), c.seconds) << c.text;
    EXPECT_EQ(span.Milliseconds(), c.milliseconds) << c.text;
    EXPECT_EQ(span.ToString(), c.text);
  }
}

TEST(TimeSpanTest, TotalsAndConversions) {
  const TimeSpan span = TimeSpan::FromMinutes(90);
  EXPECT_EQ(span, TimeSpan(1, 30, 0));
  EXPECT_DOUBLE_EQ(span.TotalHours(), 1.5);
  EXPECT_DOUBLE_EQ(span.TotalMilliseconds(), 5'400'000.0);
  // 1.23456789 s is 12,345,678.9 ticks, so truncating would end in 678.
  EXPECT_EQ(TimeSpan::FromSeconds(1.23456789).Ticks(), 12'345'679);  // nearest tick
  EXPECT_EQ(TimeSpan::FromMilliseconds(-1.5).Ticks(), -15'000);
  // Out-of-range amounts clamp to the int64_t limits; a plain cast of such a double is undefined
  // in C++.
  EXPECT_EQ(TimeSpan::FromDays(1e300).Ticks(), INT64_MAX);
  EXPECT_EQ(TimeSpan::FromDays(-1e300).Ticks(), INT64_MIN);
  EXPECT_EQ((-span).Duration(), span);
  EXPECT_LT(-span, span);
  // INT64_MIN has no positive counterpart in int64_t, so formatting cannot simply negate it.
  EXPECT_EQ(TimeSpan(INT64_MIN).ToString(), "-10675199.02:48:05.4775808");
}

}  // namespace
