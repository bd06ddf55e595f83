#include "data/LocalZone.h"

#include <ctime>

#include "data/DateTime.h"

namespace tovo {
namespace {

int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

int64_t LocalZone::OffsetAtUtc(int64_t utcTicks) {
  if (utcTicks < DateTime::kMinTicks) utcTicks = DateTime::kMinTicks;
  if (utcTicks > DateTime::kMaxTicks) utcTicks = DateTime::kMaxTicks;
  const time_t seconds =
      static_cast<time_t>(FloorDiv(utcTicks - DateTime::kUnixEpochTicks, TimeSpan::kTicksPerSecond));
  std::tm local{};
  if (!localtime_r(&seconds, &local)) return 0;
  // The local fields read back as if they were UTC differ from the instant by the offset.
  const time_t asUtc = timegm(&local);
  return static_cast<int64_t>(asUtc - seconds) * TimeSpan::kTicksPerSecond;
}

LocalZone::WallClockOffsets LocalZone::OffsetsAtLocal(int64_t localTicks) {
  // Zones change offset at most once within two days, so the offsets a day either
  // side of the reading are the only candidates.
  const int64_t before = OffsetAtUtc(localTicks - TimeSpan::kTicksPerDay);
  const int64_t after = OffsetAtUtc(localTicks + TimeSpan::kTicksPerDay);
  const bool beforeFits = OffsetAtUtc(localTicks - before) == before;
  const bool afterFits = OffsetAtUtc(localTicks - after) == after;
  if (before != after && beforeFits && afterFits) return {before, after};
  if (beforeFits) return {before, before};
  if (afterFits) return {after, after};
  if (before != after) return {before, before};
  // Two changes close together: settle on the offset the reading itself leads to.
  const int64_t guess = OffsetAtUtc(localTicks - OffsetAtUtc(localTicks));
  return {guess, guess};
}

}  // namespace tovo
