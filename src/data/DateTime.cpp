/*
 * Calendar arithmetic over a count of 100 ns ticks since 0001-01-01, tagged as UTC or local.
 * Calendar fields are worked out from the ticks on each call, and arithmetic that would overflow
 * saturates instead of wrapping. The current time comes from one place, which a process-wide
 * atomic override can pin, so UtcNow, Now and Today all follow it. Conversions between UTC and
 * local take their offsets from LocalZone, and a flag on the value tells apart the two passes of a
 * wall-clock hour that occurs twice.
 */
#include "data/DateTime.h"

#include <atomic>
#include <chrono>
#include <limits>

#include <fmt/format.h>

#include "data/LocalZone.h"

namespace tovo {
namespace {

namespace chr = std::chrono;

// Marks the absence of an override, so this one tick value can never itself be pinned.
constexpr int64_t kNoOverride = std::numeric_limits<int64_t>::min();
std::atomic<int64_t> nowOverrideUtc{kNoOverride};

// Days from 0001-01-01 to 1970-01-01.
constexpr int64_t kDaysBefore1970 = DateTime::kUnixEpochTicks / TimeSpan::kTicksPerDay;

chr::year_month_day Civil(int64_t ticks) {
  const int64_t day = ticks / TimeSpan::kTicksPerDay;
  return chr::year_month_day{chr::sys_days{chr::days{day - kDaysBefore1970}}};
}

// A sum overflows only when both operands have the same sign, so the sign of b alone tells which
// end to clamp to.
int64_t SaturatingAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  return sum;
}

// The clamp looks only at the sign of count, so unit must be positive.
int64_t SaturatingMulAdd(int64_t total, int64_t count, int64_t unit) {
  int64_t product = 0;
  if (__builtin_mul_overflow(count, unit, &product)) {
    product = (count < 0) ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  }
  return SaturatingAdd(total, product);
}

int64_t CurrentUtcTicks() {
  const int64_t pinned = nowOverrideUtc.load(std::memory_order_relaxed);
  if (pinned != kNoOverride) return pinned;
  using Ticks = chr::duration<int64_t, std::ratio<1, 10'000'000>>;
  // Floor rounds towards the past on both sides of 1970, where a plain cast would round earlier
  // times forward.
  const auto since1970 = chr::floor<Ticks>(chr::system_clock::now().time_since_epoch());
  return DateTime::kUnixEpochTicks + since1970.count();
}

}  // namespace

DateTime DateTime::FromDate(int year, int month, int day, int hour, int minute, int second,
                            int millisecond, DateTimeKind kind) {
  // Carry whole years out of the month so that the calendar sees 1..12.
  const int64_t monthIndex = static_cast<int64_t>(year) * 12 + (month - 1);
  // Division truncates towards zero, so negative indexes are shifted by 11 to round down. Month 14
  // of 2024 gives index 24301, hence year 2025 and month 2; month 0 gives 24287, hence December
  // 2023.
  const int64_t y = monthIndex >= 0 ? monthIndex / 12 : (monthIndex - 11) / 12;
  const int64_t m = monthIndex - y * 12 + 1;
  if (y < 1) return DateTime(kMinTicks, kind);
  if (y > 9999) return DateTime(kMaxTicks, kind);
  const chr::year_month_day first{chr::year{static_cast<int>(y)}, chr::month{static_cast<unsigned>(m)},
                                  chr::day{1}};
  // The day is a plain offset from the first of the month, so out-of-range days carry over: 30
  // February 2023 becomes 2 March.
  const int64_t days = chr::sys_days{first}.time_since_epoch().count() + kDaysBefore1970 + (day - 1);
  int64_t ticks = SaturatingMulAdd(0, days, TimeSpan::kTicksPerDay);
  ticks = SaturatingMulAdd(ticks, hour, TimeSpan::kTicksPerHour);
  ticks = SaturatingMulAdd(ticks, minute, TimeSpan::kTicksPerMinute);
  ticks = SaturatingMulAdd(ticks, second, TimeSpan::kTicksPerSecond);
  ticks = SaturatingMulAdd(ticks, millisecond, TimeSpan::kTicksPerMillisecond);
  return DateTime(ticks, kind);
}

DateTime DateTime::UtcNow() { return DateTime(CurrentUtcTicks(), DateTimeKind::Utc); }

DateTime DateTime::Now() { return LocalFromUtcTicks(CurrentUtcTicks()); }

DateTime DateTime::Today() { return Now().Date(); }

void DateTime::SetNowOverride(std::optional<DateTime> now) {
  // Kept as UTC ticks, so a local time is converted once, here; the pinned clock then stands still
  // until it is set again or cleared with nullopt.
  nowOverrideUtc.store(now ? now->ToUniversalTime().Ticks() : kNoOverride,
                       std::memory_order_relaxed);
}

TimeSpan DateTime::UtcOffset(DateTime t) {
  if (t.kind_ == DateTimeKind::Utc) return TimeSpan(LocalZone::OffsetAtUtc(t.ticks_));
  const LocalZone::WallClockOffsets offsets = LocalZone::OffsetsAtLocal(t.ticks_);
  return TimeSpan(t.firstOfRepeated_ ? offsets.first : offsets.second);
}

int DateTime::Year() const { return static_cast<int>(Civil(ticks_).year()); }
int DateTime::Month() const { return static_cast<int>(static_cast<unsigned>(Civil(ticks_).month())); }
int DateTime::Day() const { return static_cast<int>(static_cast<unsigned>(Civil(ticks_).day())); }

int DateTime::DayOfYear() const {
  const chr::year_month_day ymd = Civil(ticks_);
  const chr::sys_days start{ymd.year() / chr::January / 1};
  return static_cast<int>((chr::sys_days{ymd} - start).count()) + 1;
}

// Day 0 yields 1 and day 6 yields 0, so the enum must number Sunday 0 through Saturday 6.
tovo::DayOfWeek DateTime::DayOfWeek() const {
  // 0001-01-01 was a Monday.
  return static_cast<tovo::DayOfWeek>((ticks_ / TimeSpan::kTicksPerDay + 1) % 7);
}

DateTime DateTime::Date() const {
  return DateTime(ticks_ - ticks_ % TimeSpan::kTicksPerDay, kind_);
}

// Moves the reading itself without consulting the zone: a local time plus 24 hours shows the same
// clock time even across an offset change.
DateTime DateTime::AddTicks(int64_t ticks) const {
  DateTime result(SaturatingAdd(ticks_, ticks), kind_);
  result.firstOfRepeated_ = firstOfRepeated_;
  return result;
}

DateTime DateTime::ToUniversalTime() const {
  if (kind_ == DateTimeKind::Utc) return *this;
  return DateTime(ticks_ - UtcOffset(*this).Ticks(), DateTimeKind::Utc);
}

DateTime DateTime::ToLocalTime() const {
  if (kind_ == DateTimeKind::Local) return *this;
  return LocalFromUtcTicks(ticks_);
}

DateTime DateTime::LocalFromUtcTicks(int64_t utcTicks) {
  const int64_t offset = LocalZone::OffsetAtUtc(utcTicks);
  DateTime local(utcTicks + offset, DateTimeKind::Local);
  // Only near a change of offset can the reading be one of two; checking a day either
  // side keeps the usual case to three look-ups.
  if (LocalZone::OffsetAtUtc(utcTicks + TimeSpan::kTicksPerDay) != offset ||
      LocalZone::OffsetAtUtc(utcTicks - TimeSpan::kTicksPerDay) != offset) {
    const LocalZone::WallClockOffsets offsets = LocalZone::OffsetsAtLocal(local.ticks_);
    // Suppose first is +2 h and second +1 h: 00:30 UTC and 01:30 UTC both read 02:30, and only the
    // former sets the flag. UtcOffset needs it to lead back to the right instant.
    local.firstOfRepeated_ = offsets.first != offsets.second && offsets.first == offset;
  }
  return local;
}

std::string DateTime::ToString() const {
  // Fractions of a second and the kind are left out, so the text alone cannot restore the value.
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", Year(), Month(), Day(), Hour(), Minute(),
                     Second());
}

}  // namespace tovo
