#include "data/StoredDate.h"

#include <charconv>
#include <cstdint>

#include "data/LocalZone.h"
#include "platform/engine/Log.h"

namespace tovo {
namespace {

constexpr uint64_t kLocalFlag = uint64_t{1} << 63;
constexpr uint64_t kUtcFlag = uint64_t{1} << 62;
constexpr uint64_t kTicksMask = kUtcFlag - 1;
constexpr int64_t kTicksCeiling = int64_t{1} << 62;

std::optional<DateTime> Unreadable(std::string_view text, const char* why) {
  // The text may be anything; show a short, printable part of it.
  constexpr size_t kShown = 40;
  std::string shown(text.substr(0, kShown));
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  engine::Log::Format("Stored date \"{}{}\" {}; treating it as no time stored", shown,
                      text.size() > kShown ? "..." : "", why);
  return std::nullopt;
}

}  // namespace

std::string StoredDate::Write(DateTime t) {
  const int64_t offset = t.Kind() == DateTimeKind::Utc ? 0 : DateTime::UtcOffset(t).Ticks();
  int64_t utc = t.Ticks() - offset;
  // Within a day of the first representable date the instant can fall below zero;
  // it is kept just under the ceiling of the tick field and read back from there.
  if (utc < 0) utc += kTicksCeiling;
  const auto packed = static_cast<int64_t>(static_cast<uint64_t>(utc) | kLocalFlag);
  return std::to_string(packed);
}

std::optional<DateTime> StoredDate::Read(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int64_t packed = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, packed);
  if (error != std::errc() || stop != end) return Unreadable(text, "is not a 64-bit integer");

  const auto bits = static_cast<uint64_t>(packed);
  if ((bits & kLocalFlag) == 0) {
    const auto ticks = static_cast<int64_t>(bits & kTicksMask);
    if (ticks > DateTime::kMaxTicks) return Unreadable(text, "is past the last date");
    return DateTime(ticks, (bits & kUtcFlag) ? DateTimeKind::Utc : DateTimeKind::Unspecified);
  }

  auto utc = static_cast<int64_t>(bits & kTicksMask);
  if (utc > kTicksCeiling - TimeSpan::kTicksPerDay) utc -= kTicksCeiling;
  if (utc >= DateTime::kMinTicks && utc <= DateTime::kMaxTicks) {
    const DateTime local = DateTime(utc, DateTimeKind::Utc).ToLocalTime();
    if (local.Ticks() == utc + LocalZone::OffsetAtUtc(utc)) return local;
  }
  // The edges of the range: the instant itself or its local reading lies outside it.
  int64_t ticks = utc + LocalZone::OffsetAtUtc(utc);
  if (ticks < 0) ticks += TimeSpan::kTicksPerDay;
  if (ticks < DateTime::kMinTicks || ticks > DateTime::kMaxTicks) {
    return Unreadable(text, "is outside the range of dates");
  }
  return DateTime(ticks, DateTimeKind::Local);
}

}  // namespace tovo
