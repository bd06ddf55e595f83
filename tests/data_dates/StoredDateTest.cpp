/*
 * Checks the text form of a DateTime: a signed 64-bit decimal number with ticks in the low 62 bits
 * and the kind in the top two. Local times are stored as the UTC instant and become local again on
 * reading, so results depend on the process's time zone. Tests that convert therefore set a zone,
 * write, sometimes switch the zone, and then read back. Rejected text comes back as an empty
 * optional, and a captured log sink shows whether a line was written about it.
 */
#include "data/StoredDate.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScopedTimeZone.h"
#include "platform/engine/Log.h"

namespace {

using tovo::DateTime;
using tovo::DateTimeKind;
using tovo::StoredDate;
using tovo::TimeSpan;

// Setting the sign bit makes the stored number negative, which is why the text of a local time
// starts with a minus sign.
constexpr int64_t kLocalFlag = INT64_MIN;           // bit 63
constexpr int64_t kUtcFlag = int64_t{1} << 62;      // bit 62

DateTime Local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return DateTime::FromDate(y, mo, d, h, mi, s, 0, DateTimeKind::Local);
}

// The sink captures this object's address, so the destructor detaches it before the vector goes
// away. It leaves the sink empty rather than restoring an earlier one.
class LogLines {
 public:
  LogLines() { engine::Log::SetSink([this](std::string_view l) { lines.emplace_back(l); }); }
  ~LogLines() { engine::Log::SetSink({}); }
  std::vector<std::string> lines;
};

const char* const kZones[] = {"UTC", "Asia/Kolkata", "America/New_York", "Pacific/Chatham"};

TEST(StoredDateTest, LocalTimesRoundTripToTheTickInEveryZone) {
  // Built once, before a zone is set, so the same wall-clock readings run through the four zones.
  // The added ticks would be lost by a conversion that worked in whole seconds.
  const std::vector<DateTime> times = {
      Local(2024, 3, 15, 18, 45, 30).AddTicks(1'234'567),
      Local(2024, 7, 1, 23, 59, 59).AddTicks(9'999'999),
      Local(2023, 11, 5, 0, 59, 59),   // just before New York's clocks go back
      Local(2024, 4, 7, 2, 44, 59),    // just before Chatham's clocks go back
      Local(1969, 12, 31, 23, 0, 0),
      Local(9999, 12, 31, 23, 59, 59).AddTicks(9'999'999),
      Local(1, 1, 2, 0, 0, 0),
  };
  for (const char* zone : kZones) {
    datestest::ScopedTimeZone tz(zone);
    for (const DateTime& t : times) {
      const std::string text = StoredDate::Write(t);
      ASSERT_FALSE(text.empty());
      EXPECT_EQ(text[0], '-') << zone << " " << t.ToString();
      const auto back = StoredDate::Read(text);
      ASSERT_TRUE(back.has_value()) << text;
      EXPECT_EQ(back->Ticks(), t.Ticks()) << zone << " " << t.ToString();
      EXPECT_EQ(back->Kind(), DateTimeKind::Local);
    }
  }
}

TEST(StoredDateTest, TextHoldsTheUtcInstantWithTheLocalFlag) {
  datestest::ScopedTimeZone tz("Asia/Kolkata");
  // 18:45:30.1234567 in Kolkata is 13:15:30.1234567 UTC.
  const DateTime t = Local(2024, 3, 15, 18, 45, 30).AddTicks(1'234'567);
  // The UTC ticks are 638461053301234567; with the sign bit set that reads as
  // -8584910983553541241. The Utc value below gives the same text, so the written form does not
  // keep the Utc kind.
  EXPECT_EQ(StoredDate::Write(t), "-8584910983553541241");
  const DateTime utc = DateTime::FromDate(2024, 3, 15, 13, 15, 30, 0, DateTimeKind::Utc).AddTicks(1'234'567);
  EXPECT_EQ(StoredDate::Write(utc), "-8584910983553541241");
}

TEST(StoredDateTest, ZoneChangeShowsTheSameInstantInTheNewZone) {
  struct Case {
    const char* from;
    const char* to;
  };
  const std::vector<Case> cases = {
      {"America/New_York", "Asia/Kolkata"},
      {"Asia/Kolkata", "Pacific/Chatham"},
      {"Pacific/Chatham", "UTC"},
      {"UTC", "America/New_York"},
  };
  const DateTime instant = DateTime::FromDate(2024, 7, 4, 16, 20, 0, 0, DateTimeKind::Utc);
  for (const Case& c : cases) {
    datestest::ScopedTimeZone tz(c.from);
    const std::string text = StoredDate::Write(instant.ToLocalTime());
    // Calling Set directly leaves the guard's saved value alone, so tz still restores the original
    // zone. 12:20 written in New York must read as 21:50 in Kolkata.
    datestest::ScopedTimeZone::Set(c.to);
    const auto back = StoredDate::Read(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->ToUniversalTime().Ticks(), instant.Ticks()) << c.from << " -> " << c.to;
    EXPECT_EQ(back->ToString(), instant.ToLocalTime().ToString()) << c.to;
  }
}

TEST(StoredDateTest, RepeatedHourStoresTheRightInstant) {
  datestest::ScopedTimeZone tz("America/New_York");
  for (const int hour : {5, 6}) {  // 01:30 EDT, then 01:30 EST
    const DateTime instant = DateTime::FromDate(2023, 11, 5, hour, 30, 0, 0, DateTimeKind::Utc);
    DateTime::SetNowOverride(instant);
    const std::string text = StoredDate::Write(DateTime::Now());
    // Cleared before the ASSERT below, which could leave the test early with the clock still
    // overridden.
    DateTime::SetNowOverride(std::nullopt);
    const auto back = StoredDate::Read(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->ToString(), "2023-11-05 01:30:00");
    EXPECT_EQ(back->ToUniversalTime().Ticks(), instant.Ticks()) << hour;
  }
}

TEST(StoredDateTest, FirstDayWrapsBelowZeroAndReadsBackWithADayAdded) {
  datestest::ScopedTimeZone tz("Asia/Kolkata");
  // Kolkata ran 5:53:28 ahead then, so 01:00 local lies before the first UTC tick.
  const DateTime early = Local(1, 1, 1, 1, 0, 0);
  const std::string text = StoredDate::Write(early);
  // 01:00 minus 5:53:28 is -4:53:28, or -176080000000 ticks. Adding 2^62 wraps it into the low 62
  // bits, so its sign does not spill into the flag bits.
  const int64_t below = -(TimeSpan(4, 53, 28).Ticks());
  EXPECT_EQ(text, std::to_string(kLocalFlag | ((int64_t{1} << 62) + below)));
  ASSERT_TRUE(StoredDate::Read(text).has_value());
  EXPECT_EQ(StoredDate::Read(text)->Ticks(), early.Ticks());

  // New York ran 4:56:02 behind: the local reading falls before 0001-01-01 and gains a day.
  datestest::ScopedTimeZone::Set("America/New_York");
  // -4:53:28 less 4:56:02 is -9:49:30, and the added day makes it 14:10:30.
  const auto inNewYork = StoredDate::Read(text);
  ASSERT_TRUE(inNewYork.has_value());
  EXPECT_EQ(inNewYork->ToString(), "0001-01-01 14:10:30");
}

TEST(StoredDateTest, OtherFormsKeepTheirTicksAndKind) {
  datestest::ScopedTimeZone tz("Pacific/Chatham");
  // Chatham is far from UTC, so an unwanted conversion of either form would change the ticks.
  const int64_t ticks = DateTime::FromDate(2024, 1, 1).Ticks();
  const auto utc = StoredDate::Read(std::to_string(ticks | kUtcFlag));
  ASSERT_TRUE(utc.has_value());
  EXPECT_EQ(utc->Ticks(), ticks);
  EXPECT_EQ(utc->Kind(), DateTimeKind::Utc);
  const auto plain = StoredDate::Read(std::to_string(ticks));
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->Ticks(), ticks);
  EXPECT_EQ(plain->Kind(), DateTimeKind::Unspecified);
  EXPECT_EQ(StoredDate::Read("0")->Ticks(), 0);
}

TEST(StoredDateTest, EmptyTextMeansNoTimeWithoutALogLine) {
  LogLines log;
  EXPECT_FALSE(StoredDate::Read("").has_value());
  EXPECT_TRUE(log.lines.empty());
}

TEST(StoredDateTest, TextThatIsNotAStoredDateReadsAsNoTimeWithALogLine) {
  // The 20-digit number overflows int64_t and the next one is just below INT64_MIN. The split
  // literal stops \0 and 3 from merging into one octal escape, and the length 4 keeps the embedded
  // null. The last entry overshoots by a whole day, more than a real zone offset could bring back
  // into range.
  const std::vector<std::string> texts = {
      "abc", " 123", "123 ", "+5", "12.5", "-", "--1", "0x10", "1e5",
      "99999999999999999999", "-9223372036854775809", std::string("12\0" "3", 4),
      std::to_string(DateTime::kMaxTicks + 1),  // no such date
      std::to_string(kLocalFlag | (DateTime::kMaxTicks + TimeSpan::kTicksPerDay)),
  };
  for (const std::string& text : texts) {
    LogLines log;
    EXPECT_FALSE(StoredDate::Read(text).has_value()) << text;
    ASSERT_EQ(log.lines.size(), 1u) << text;
    EXPECT_NE(log.lines[0].find("no time stored"), std::string::npos);
  }
}

}  // namespace
