/*
 * Tests the two ways to get a timeline of beat times in seconds. BpmToList spreads a tempo over
 * the length of the song held by the player and hands back the beat period through its second
 * argument, while LongsToList turns recorded millisecond ticks into times and drops those that
 * come too close. Both read the static GameCore::IsDebug, which cuts them to a tenth and which the
 * fixture switches off around each test.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "LevelFixture.h"

namespace {

using leveltest::LevelFixture;
using tovo::DataHelper;
using tovo::GameCore;

// Half a unit in the fourth decimal, to match expected values written with four decimals.
constexpr float kFourDecimals = 0.00005f;

void ExpectTimes(const std::vector<float>& got, const std::vector<float>& want) {
  // A fatal check leaves just this helper, not the calling test, but that is enough to keep the
  // loop from reading past the shorter list.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], kFourDecimals) << "at " << i;
}

class BpmToListTest : public LevelFixture {};

TEST_F(BpmToListTest, TempoOneTwentyOverTenSeconds) {
  SetSongLength(10.0);
  float minNote = 0.0f;
  // The period is 60 / 120 = 0.5 and the factor starts at 2. It falls by a sixth of (2 - 1.5)
  // before each of the first six steps: 0.5 × 1.9167 = 0.9583, then 0.5 × 1.8333 gives 1.875, and
  // so on down to steps of 0.75. After 9.625 the next time would be 10.375, beyond the song.
  ExpectTimes(DataHelper::BpmToList(120, minNote),
              {0.0f, 0.9583f, 1.875f, 2.75f, 3.5833f, 4.375f, 5.125f, 5.875f, 6.625f, 7.375f, 8.125f,
               8.875f, 9.625f});
  EXPECT_FLOAT_EQ(minNote, 0.5f);
}

TEST_F(BpmToListTest, BeatPeriodHasAFloor) {
  SetSongLength(10.0);
  struct Case {
    int bpm;
    float minNote;
  };
  // 60 / 300 = 0.2 and 60 / 273 = 0.2198 are both raised to 0.22, the second by a hair. A negative
  // tempo gives a negative period and meets the same floor.
  for (const Case& c : {Case{300, 0.22f}, Case{273, 0.22f}, Case{60, 1.0f}, Case{-5, 0.22f}}) {
    float minNote = 0.0f;
    DataHelper::BpmToList(c.bpm, minNote);
    EXPECT_FLOAT_EQ(minNote, c.minNote) << "tempo " << c.bpm;
  }
}

TEST_F(BpmToListTest, TempoZeroGivesTheSingleTimeZero) {
  SetSongLength(10.0);
  float minNote = 0.0f;
  // The period is infinite, so the first step already lies beyond the song and only the time 0
  // remains.
  EXPECT_EQ(DataHelper::BpmToList(0, minNote), std::vector<float>{0.0f});
  EXPECT_TRUE(std::isinf(minNote));
}

TEST_F(BpmToListTest, NoClipOrAnEmptyClipGivesNothing) {
  float minNote = 0.0f;
  // The fixture gives the player no clip, so this call must come before SetSongLength.
  EXPECT_TRUE(DataHelper::BpmToList(120, minNote).empty()) << "no clip at all";
  SetSongLength(0.0);
  EXPECT_TRUE(DataHelper::BpmToList(120, minNote).empty());
  EXPECT_FLOAT_EQ(minNote, 0.5f);
}

// Faster songs start with wider spacing and all tighten to 1.5 beat periods.
TEST_F(BpmToListTest, SpacingStartsByTempoBandAndEndsAtOneAndAHalfPeriods) {
  SetSongLength(120.0);
  struct Case {
    int bpm;
    float reduce;
  };
  // 139 and 140, 169 and 170 sit on either side of the band limits. The second number is the
  // factor the spacing starts from.
  for (const Case& c : {Case{100, 2.0f}, Case{139, 2.0f}, Case{140, 2.3f}, Case{169, 2.3f},
                        Case{170, 3.0f}, Case{200, 3.0f}}) {
    float minNote = 0.0f;
    const auto t = DataHelper::BpmToList(c.bpm, minNote);
    // The spacing needs six steps to settle, so a shorter list could not show the final step, and
    // the indexing below needs at least two times.
    ASSERT_GT(t.size(), 10u);
    // The first step has already taken one sixth of the way to 1.5: at tempo 200 the period is 0.3
    // and the step 0.3 × (3 - 0.25) = 0.825.
    const float firstStep = minNote * (c.reduce - (c.reduce - 1.5f) / 6.0f);
    EXPECT_NEAR(t[1] - t[0], firstStep, 1e-4f) << "tempo " << c.bpm;
    EXPECT_NEAR(t.back() - t[t.size() - 2], 1.5f * minNote, 1e-3f) << "tempo " << c.bpm;
    EXPECT_LT(t.back(), 120.0f);
    EXPECT_GE(t.back() + 1.5f * minNote, 120.0f - 1e-3f) << "the timeline runs to the song's end";
    for (size_t i = 2; i < t.size(); ++i) {
      EXPECT_LE(t[i] - t[i - 1], t[i - 1] - t[i - 2] + 1e-4f) << "never widens";
    }
  }
}

TEST_F(BpmToListTest, SpeedReduceDeltaIsTheBase) {
  SetSongLength(60.0);
  core->speedReduceDelta = 3.5f;
  float minNote = 0.0f;
  const auto t = DataHelper::BpmToList(120, minNote);
  // The value set on the controller replaces the band's 2.0: 0.5 × (3.5 - 0.3333) = 1.5833, where
  // tempo 120 would otherwise give 0.9583.
  EXPECT_NEAR(t[1], 0.5f * (3.5f - 2.0f / 6.0f), 1e-4f);
}

TEST_F(BpmToListTest, DebugLaysTheTempoOverATenthOfTheSong) {
  SetSongLength(100.0);
  GameCore::IsDebug = true;
  const auto shortened = Tempo(120);
  // Debug must be off before the second timeline is made, or that one would be shortened too.
  GameCore::IsDebug = false;
  SetSongLength(10.0);
  EXPECT_EQ(shortened, Tempo(120));
}

class LongsToListTest : public LevelFixture {};

TEST_F(LongsToListTest, TicksBecomeSecondsAtLeastAFifthApart) {
  struct Case {
    const char* what;
    int64_t start;
    std::vector<int64_t> ticks;
    std::vector<float> want;
  };
  // A tick counts from the start, not below 0, and is kept when it is at least 0.2 s after the
  // last kept time, beginning from 0. In the first case 0 and 0.1 are too early, 0.25 stays, 0.4
  // is only 0.15 later and goes, 0.9 stays. In the fourth, 0.55 is measured from 0.3 and not from
  // the dropped 0.45. In the last, the difference exceeds 64 bits and is held at the largest
  // value.
  const Case cases[] = {
      {"the catalog example", 0, {0, 100, 250, 400, 900}, {0.25f, 0.9f}},
      {"ticks before the start count as 0", 1000, {200, 900, 1000, 1150, 1300, 1500}, {0.3f, 0.5f}},
      {"exactly 0.2 s on is kept", 0, {200, 400, 450, 650}, {0.2f, 0.4f, 0.65f}},
      {"a drop does not move the reference", 0, {300, 450, 550}, {0.3f, 0.55f}},
      {"no ticks", 5, {}, {}},
      {"every tick too early", 1000, {10, 1100, 1199}, {}},
      {"extreme values do not wrap", std::numeric_limits<int64_t>::min(),
       {std::numeric_limits<int64_t>::max()}, {static_cast<float>(std::numeric_limits<int64_t>::max() * 0.001)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectTimes(DataHelper::LongsToList(c.start, c.ticks), c.want);
  }
}

TEST_F(LongsToListTest, DebugReadsOnlyTheFirstTenthOfTheTicks) {
  std::vector<int64_t> ticks;
  // Ticks half a second apart pass the spacing rule, so just the debug limit shortens the list.
  for (int i = 1; i <= 25; ++i) ticks.push_back(500 * i);
  GameCore::IsDebug = true;
  ExpectTimes(DataHelper::LongsToList(0, ticks), {0.5f, 1.0f, 1.5f});  // positions 0..2 < 2.5
  // With 25 ticks the limit is the fraction 2.5, which a whole-number division would cut to 2.
  // With 20 it is exactly 2, and position 2 itself stays out.
  ticks.resize(20);
  ExpectTimes(DataHelper::LongsToList(0, ticks), {0.5f, 1.0f});  // positions 0..1 < 2
  GameCore::IsDebug = false;
  EXPECT_EQ(DataHelper::LongsToList(0, ticks).size(), 20u);
}

}  // namespace
