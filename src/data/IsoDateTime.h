#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tovo {

// Reads the catalog's updateTime texts as instants, so the merge can tell which of two
// is earlier. Accepted spellings, nothing before or after:
//   YYYY-MM-DD
//   YYYY-MM-DD(T| )HH:MM[:SS[.fraction]][Z|+HH:MM|-HH:MM|+HHMM|-HHMM]
// A text without a zone counts as UTC, so two zone-less times compare as written on
// every device. Dates must exist (leap years checked), hours run 00..23 (24:00 is
// refused), minutes and seconds 00..59, zone offsets up to 23:59; years 0001..9999.
// Fraction digits past the seventh are cut off.
class IsoDateTime {
 public:
  static constexpr int64_t kTicksPerSecond = 10'000'000;
  static constexpr int64_t kTicksPerDay = 86'400 * kTicksPerSecond;

  // The instant in UTC ticks: 100-nanosecond units since 0001-01-01 00:00:00 UTC.
  // nullopt when the text is not one of the spellings above, names a date that does
  // not exist, or falls outside 0001-01-01..9999-12-31 once its zone is applied.
  static std::optional<int64_t> Parse(std::string_view text);

  // Days since 0001-01-01 of a valid date; exposed for tests and tools.
  static int64_t DaysFromCivil(int year, int month, int day);
  static bool IsLeapYear(int year);
  static int DaysInMonth(int year, int month);
};

}  // namespace tovo
