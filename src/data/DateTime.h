#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "data/TimeSpan.h"

namespace tovo {

enum class DateTimeKind { Unspecified = 0, Utc = 1, Local = 2 };

enum class DayOfWeek { Sunday = 0, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

// A calendar date and time of day in 100-nanosecond ticks since 0001-01-01 00:00:00,
// tagged as a local wall-clock time, a UTC time or a time of no stated zone. The
// range is 0001-01-01 to 9999-12-31; arithmetic that leaves it stops at its ends.
// Local times follow the device's zone as the C library reports it (TZ honoured;
// call tzset() after changing TZ). Comparisons look at the ticks only.
class DateTime {
 public:
  static constexpr int64_t kMinTicks = 0;
  static constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;
  static constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;

  constexpr DateTime() = default;
  constexpr explicit DateTime(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified)
      : ticks_(Clamp(ticks)), kind_(kind) {}

  // Fields out of their usual range carry over (month 13 is January of the next year,
  // day 0 the last day of the month before).
  static DateTime FromDate(int year, int month, int day, int hour = 0, int minute = 0,
                           int second = 0, int millisecond = 0,
                           DateTimeKind kind = DateTimeKind::Unspecified);

  static DateTime Now();     // local
  static DateTime UtcNow();
  static DateTime Today();   // local midnight of Now()
  // Tests pin the clock here: Now(), UtcNow() and Today() then answer from this
  // instant (a local value is taken as the device's wall clock). nullopt releases it.
  static void SetNowOverride(std::optional<DateTime> now);

  // The device's UTC offset in effect at `t`: for a UTC time, at that instant; for a
  // local or unspecified time, for that wall-clock reading.
  static TimeSpan UtcOffset(DateTime t);

  constexpr int64_t Ticks() const { return ticks_; }
  constexpr DateTimeKind Kind() const { return kind_; }

  int Year() const;
  int Month() const;
  int Day() const;
  int DayOfYear() const;
  tovo::DayOfWeek DayOfWeek() const;
  int Hour() const { return static_cast<int>(ticks_ / TimeSpan::kTicksPerHour % 24); }
  int Minute() const { return static_cast<int>(ticks_ / TimeSpan::kTicksPerMinute % 60); }
  int Second() const { return static_cast<int>(ticks_ / TimeSpan::kTicksPerSecond % 60); }
  int Millisecond() const {
    return static_cast<int>(ticks_ / TimeSpan::kTicksPerMillisecond % 1000);
  }
  DateTime Date() const;  // midnight of the same day, same kind
  TimeSpan TimeOfDay() const { return TimeSpan(ticks_ % TimeSpan::kTicksPerDay); }

  DateTime AddTicks(int64_t ticks) const;
  DateTime Add(TimeSpan span) const { return AddTicks(span.Ticks()); }
  DateTime AddDays(double days) const { return Add(TimeSpan::FromDays(days)); }
  DateTime AddHours(double hours) const { return Add(TimeSpan::FromHours(hours)); }
  DateTime AddMinutes(double minutes) const { return Add(TimeSpan::FromMinutes(minutes)); }
  DateTime AddSeconds(double seconds) const { return Add(TimeSpan::FromSeconds(seconds)); }
  DateTime AddMilliseconds(double ms) const { return Add(TimeSpan::FromMilliseconds(ms)); }

  // A unspecified time counts as local here and as UTC in ToLocalTime().
  DateTime ToUniversalTime() const;
  DateTime ToLocalTime() const;

  // "yyyy-MM-dd HH:mm:ss".
  std::string ToString() const;

  DateTime operator+(TimeSpan span) const { return Add(span); }
  DateTime operator-(TimeSpan span) const { return AddTicks(-span.Ticks()); }
  TimeSpan operator-(DateTime other) const { return TimeSpan(ticks_ - other.ticks_); }
  DateTime& operator+=(TimeSpan span) { return *this = Add(span); }
  DateTime& operator-=(TimeSpan span) { return *this = *this - span; }
  bool operator==(const DateTime& o) const { return ticks_ == o.ticks_; }
  auto operator<=>(const DateTime& o) const { return ticks_ <=> o.ticks_; }

 private:
  static constexpr int64_t Clamp(int64_t t) {
    return t < kMinTicks ? kMinTicks : (t > kMaxTicks ? kMaxTicks : t);
  }
  static DateTime LocalFromUtcTicks(int64_t utcTicks);

  int64_t ticks_ = 0;
  DateTimeKind kind_ = DateTimeKind::Unspecified;
  // Set on a local time read from the first of the two instants that show the same
  // wall clock when the clocks go back, so that it converts back to that instant.
  bool firstOfRepeated_ = false;
};

}  // namespace tovo
