/*
 * Builds spans from fractional units and prints them. The factories differ only in the ticks per
 * unit they hand to one shared conversion, which rounds and saturates.
 */
#include "data/TimeSpan.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace tovo {
namespace {

TimeSpan FromUnits(double value, int64_t ticksPerUnit) {
  const double ticks = std::round(value * static_cast<double>(ticksPerUnit));
  // This must come before the cast, since converting NaN to an integer is undefined; NaN gives a
  // zero span.
  if (std::isnan(ticks)) return TimeSpan();
  // 2^63 is exactly representable; anything at or beyond it saturates.
  constexpr double kLimit = 9223372036854775808.0;
  if (ticks >= kLimit) return TimeSpan(std::numeric_limits<int64_t>::max());
  if (ticks <= -kLimit) return TimeSpan(std::numeric_limits<int64_t>::min());
  return TimeSpan(static_cast<int64_t>(ticks));
}

}  // namespace

TimeSpan TimeSpan::FromDays(double days) { return FromUnits(days, kTicksPerDay); }
TimeSpan TimeSpan::FromHours(double hours) { return FromUnits(hours, kTicksPerHour); }
TimeSpan TimeSpan::FromMinutes(double minutes) { return FromUnits(minutes, kTicksPerMinute); }
TimeSpan TimeSpan::FromSeconds(double seconds) { return FromUnits(seconds, kTicksPerSecond); }
TimeSpan TimeSpan::FromMilliseconds(double milliseconds) {
  return FromUnits(milliseconds, kTicksPerMillisecond);
}

std::string TimeSpan::ToString() const {
  // Work on the magnitude as unsigned so that the most negative span prints too.
  const bool negative = ticks_ < 0;
  // Subtracting from zero in unsigned arithmetic gives 2^63 for the lowest tick count, which has
  // no positive int64_t counterpart.
  const uint64_t t = negative ? 0 - static_cast<uint64_t>(ticks_) : static_cast<uint64_t>(ticks_);
  const uint64_t day = static_cast<uint64_t>(kTicksPerDay);
  const uint64_t days = t / day;
  // Dividing first and then taking the remainder drops the larger units: 90061.5 seconds prints as
  // "1.01:01:01.5000000".
  const uint64_t hours = t / kTicksPerHour % 24;
  const uint64_t minutes = t / kTicksPerMinute % 60;
  const uint64_t seconds = t / kTicksPerSecond % 60;
  const uint64_t fraction = t % kTicksPerSecond;
  std::string text = negative ? "-" : "";
  if (days > 0) text += fmt::format("{}.", days);
  text += fmt::format("{:02}:{:02}:{:02}", hours, minutes, seconds);
  // A second has 10^7 ticks, so seven padded digits keep the place value: 5 ticks print as
  // ".0000005".
  if (fraction > 0) text += fmt::format(".{:07}", fraction);
  return text;
}

}  // namespace tovo
