/*
 * Parses date texts into UTC ticks. Parse() moves a Cursor over the text, first the date, then an
 * optional time and zone through ReadTime() and ReadOffset(), and turns the fields into ticks with
 * DaysFromCivil(). A failed step can leave the cursor part-way through a field, so callers give up
 * at once instead of trying another reading.
 */
#include "data/IsoDateTime.h"

#include <cstddef>

namespace tovo {
namespace {

// A forward-only reader over the text; every step either consumes what it expects or
// reports false.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ == text_.size(); }
  bool Peek(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

  bool Take(char c) {
    if (!Peek(c)) return false;
    ++pos_;
    return true;
  }

  bool IsDigitHere() const { return pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9'; }

  // Needs exactly `digits` digits and sets `out` only when all are there; a sign or space fails.
  bool Number(int digits, int& out) {
    int value = 0;
    for (int i = 0; i < digits; ++i) {
      if (!IsDigitHere()) return false;
      value = value * 10 + (text_[pos_++] - '0');
    }
    out = value;
    return true;
  }

  // One or more digits read as a fraction of a second, in ticks.
  bool FractionTicks(int64_t& ticks) {
    if (!IsDigitHere()) return false;
    int64_t scale = IsoDateTime::kTicksPerSecond / 10;
    ticks = 0;
    while (IsDigitHere()) {
      // Each digit is worth a tenth of the one before: ".25" gives 2 * 1,000,000 + 5 * 100,000 =
      // 2,500,000 ticks. After the seventh digit `scale` is 0, so later digits are consumed but
      // add nothing.
      ticks += (text_[pos_++] - '0') * scale;
      scale /= 10;
    }
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

constexpr int64_t kTicksPerMinute = 60 * IsoDateTime::kTicksPerSecond;

// Offset east of UTC in ticks, after the sign.
bool ReadOffset(Cursor& in, int sign, int64_t& offset) {
  int hours = 0;
  int minutes = 0;
  if (!in.Number(2, hours)) return false;
  in.Take(':');
  if (!in.Number(2, minutes)) return false;
  if (hours > 23 || minutes > 59) return false;
  offset = sign * (hours * 60 + minutes) * kTicksPerMinute;
  return true;
}

bool ReadTime(Cursor& in, int64_t& ticksOfDay, int64_t& offset) {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int64_t fraction = 0;
  if (!in.Number(2, hour) || !in.Take(':') || !in.Number(2, minute)) return false;
  if (in.Take(':')) {
    if (!in.Number(2, second)) return false;
    // A point must be followed by at least one digit, so "12:00:00." is refused.
    if (in.Take('.') && !in.FractionTicks(fraction)) return false;
  }
  if (hour > 23 || minute > 59 || second > 59) return false;
  ticksOfDay = ((hour * 60 + minute) * 60 + second) * IsoDateTime::kTicksPerSecond + fraction;

  offset = 0;
  if (in.Take('Z')) return true;
  if (in.Take('+')) return ReadOffset(in, 1, offset);
  if (in.Take('-')) return ReadOffset(in, -1, offset);
  // No zone leaves the offset at 0. Any other character here is still unread, and Parse() refuses
  // it as leftover text.
  return true;
}

}  // namespace

bool IsoDateTime::IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int IsoDateTime::DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month == 2 && IsLeapYear(year)) return 29;
  return kDays[month - 1];
}

int64_t IsoDateTime::DaysFromCivil(int year, int month, int day) {
  const int64_t y = year - 1;
  // Counts the leap days of the full years before this one. For 2024-03-01, y is 2023: 738395 +
  // 505 - 20 + 5 = 738885 days, then 31 + 29 for January and February give 738945.
  int64_t days = 365 * y + y / 4 - y / 100 + y / 400;
  for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
  return days + day - 1;
}

std::optional<int64_t> IsoDateTime::Parse(std::string_view text) {
  Cursor in(text);
  int year = 0;
  int month = 0;
  int day = 0;
  if (!in.Number(4, year) || !in.Take('-') || !in.Number(2, month) || !in.Take('-') || !in.Number(2, day)) {
    return std::nullopt;
  }
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return std::nullopt;

  int64_t ticksOfDay = 0;
  int64_t offset = 0;
  if (!in.AtEnd()) {
    if (!in.Take('T') && !in.Take(' ')) return std::nullopt;
    if (!ReadTime(in, ticksOfDay, offset)) return std::nullopt;
  }
  if (!in.AtEnd()) return std::nullopt;

  // The offset is east of UTC, so it is subtracted: 12:00+02:00 is 10:00 UTC.
  const int64_t utc = DaysFromCivil(year, month, day) * kTicksPerDay + ticksOfDay - offset;
  const int64_t end = (DaysFromCivil(9999, 12, 31) + 1) * kTicksPerDay;
  // The zone can push a valid date out of range: 0001-01-01T01:00+02:00 would be an hour before
  // tick 0.
  if (utc < 0 || utc >= end) return std::nullopt;
  return utc;
}

}  // namespace tovo
