/*
 * Holds a span as one signed 64-bit tick count. Constructors and factories reduce their input to
 * that count, and the components, totals, arithmetic and comparisons are all worked out from it,
 * so nothing else has to be kept in step.
 */
#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace tovo {

// A length of time in 100-nanosecond ticks. Components (Days(), Hours(), ...) are the
// parts of the span, truncated toward zero; Total...() are the whole span in a unit.
class TimeSpan {
 public:
  static constexpr int64_t kTicksPerMillisecond = 10'000;
  static constexpr int64_t kTicksPerSecond = 10'000'000;
  // Each larger unit is built from the one before, so the declarations must stay in this order.
  static constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;
  static constexpr int64_t kTicksPerHour = 60 * kTicksPerMinute;
  static constexpr int64_t kTicksPerDay = 24 * kTicksPerHour;

  constexpr TimeSpan() = default;
  // Explicit, so a bare integer cannot turn into a span of ticks unnoticed.
  constexpr explicit TimeSpan(int64_t ticks) : ticks_(ticks) {}
  // The 64-bit constants widen each product beyond int. Parts need not be in their usual range:
  // (0, 90, 0) equals (1, 30, 0).
  constexpr TimeSpan(int hours, int minutes, int seconds)
      : ticks_(hours * kTicksPerHour + minutes * kTicksPerMinute + seconds * kTicksPerSecond) {}
  constexpr TimeSpan(int days, int hours, int minutes, int seconds)
      : ticks_(days * kTicksPerDay + hours * kTicksPerHour + minutes * kTicksPerMinute +
               seconds * kTicksPerSecond) {}

  // Rounded to the nearest tick; values beyond the range saturate.
  static TimeSpan FromDays(double days);
  static TimeSpan FromHours(double hours);
  static TimeSpan FromMinutes(double minutes);
  static TimeSpan FromSeconds(double seconds);
  static TimeSpan FromMilliseconds(double milliseconds);
  // Takes the count as it is, without the rounding through double of the factories above.
  static constexpr TimeSpan FromTicks(int64_t ticks) { return TimeSpan(ticks); }
  static constexpr TimeSpan Zero() { return TimeSpan(); }

  constexpr int64_t Ticks() const { return ticks_; }
  constexpr int Days() const { return static_cast<int>(ticks_ / kTicksPerDay); }
  // Division and remainder both truncate toward zero, so the parts of a negative span carry its
  // sign: minus 90 minutes gives Hours() -1 and Minutes() -30, while TotalHours() gives -1.5.
  constexpr int Hours() const { return static_cast<int>(ticks_ / kTicksPerHour % 24); }
  constexpr int Minutes() const { return static_cast<int>(ticks_ / kTicksPerMinute % 60); }
  constexpr int Seconds() const { return static_cast<int>(ticks_ / kTicksPerSecond % 60); }
  constexpr int Milliseconds() const { return static_cast<int>(ticks_ / kTicksPerMillisecond % 1000); }

  // The count becomes a double before dividing, which keeps the fraction; counts beyond 2^53
  // ticks, about 28 years, may lose their last ticks.
  constexpr double TotalDays() const { return static_cast<double>(ticks_) / kTicksPerDay; }
  constexpr double TotalHours() const { return static_cast<double>(ticks_) / kTicksPerHour; }
  constexpr double TotalMinutes() const { return static_cast<double>(ticks_) / kTicksPerMinute; }
  constexpr double TotalSeconds() const { return static_cast<double>(ticks_) / kTicksPerSecond; }
  constexpr double TotalMilliseconds() const {
    return static_cast<double>(ticks_) / kTicksPerMillisecond;
  }

  constexpr TimeSpan Duration() const { return TimeSpan(ticks_ < 0 ? -ticks_ : ticks_); }
  constexpr TimeSpan operator-() const { return TimeSpan(-ticks_); }
  constexpr TimeSpan operator+(TimeSpan o) const { return TimeSpan(ticks_ + o.ticks_); }
  constexpr TimeSpan operator-(TimeSpan o) const { return TimeSpan(ticks_ - o.ticks_); }
  constexpr TimeSpan& operator+=(TimeSpan o) { ticks_ += o.ticks_; return *this; }
  constexpr TimeSpan& operator-=(TimeSpan o) { ticks_ -= o.ticks_; return *this; }
  // Compares the tick counts and also supplies ==, so 60 seconds equals one minute and negative
  // spans sort before zero.
  constexpr auto operator<=>(const TimeSpan&) const = default;

  // "[-][d.]hh:mm:ss[.fffffff]", the fraction only when there is one.
  std::string ToString() const;

 private:
  int64_t ticks_ = 0;
};

}  // namespace tovo
