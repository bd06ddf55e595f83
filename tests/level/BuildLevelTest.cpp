/*
 * Tests the step from a song to a whole level: which source of times is used, how many loops are
 * built, what is logged, and what remains when a song is refused. BuildLevel is called either with
 * a song and tempo, where it must choose the source, or with a ready timeline. The last test
 * covers the static accessors, which read the current controller or fall back to defaults when
 * there is none.
 */
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "LevelFixture.h"
#include "data/SongData.h"

namespace {

using leveltest::LevelFixture;
using leveltest::LogLines;
using tovo::BeatData;
using tovo::GameCore;
using tovo::SongData;

class BuildLevelTest : public LevelFixture {
 protected:
  static SongData WithBeats(int64_t start, std::vector<int64_t> ticks) {
    SongData song;
    song.code = "test";
    song.beat = BeatData{start, std::move(ticks)};
    return song;
  }
  static std::vector<int64_t> Ticks(int count, int64_t from, int64_t gap) {
    std::vector<int64_t> t;
    for (int i = 0; i < count; ++i) t.push_back(from + gap * i);
    return t;
  }
  // Tempo levels hop by jumpDistance (or twice it over a gap); timed ones by duration.
  bool HopsFollowTheTempo() const {
    for (const auto& t : core->allBeats) {
      // Zero is let through for the last tile, which has no hop. The comparison is exact, so a
      // timed hop passes only if it happens to equal one of the two tempo lengths.
      if (t->length != 0.0f && t->length != core->jumpDistance && t->length != 2 * core->jumpDistance) {
        return false;
      }
    }
    return true;
  }
};

// A song's own ticks come first, then found beats, then the tempo; a start of 0 disqualifies
// either kind of beats.
TEST_F(BuildLevelTest, SongsChooseBeatTicksOrTheStoredTempo) {
  SetSongLength(60.0);
  struct Case {
    const char* what;
    SongData song;
    std::optional<BeatData> found;  // beats the tracker found, for songs without their own
    bool fromTempo;
  };
  SongData noBeat;
  const BeatData found{1000, Ticks(80, 1500, 480)};
  const Case cases[] = {
      {"beat ticks with a start", WithBeats(700, Ticks(100, 1000, 550)), std::nullopt, false},
      {"beat ticks with start 0", WithBeats(0, Ticks(100, 1000, 550)), std::nullopt, true},
      {"no beat record", noBeat, std::nullopt, true},
      {"found beats", noBeat, found, false},
      {"found beats, start 0 counts as none", noBeat, BeatData{0, Ticks(80, 1500, 480)}, true},
      {"its own ticks before found ones", WithBeats(700, Ticks(100, 1000, 550)), found, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set for every case, also to nullopt, so beats from one case cannot decide the next.
    core->foundBeats = c.found;
    ASSERT_TRUE(core->BuildLevel(c.song, 120));
    EXPECT_EQ(HopsFollowTheTempo(), c.fromTempo);
    // Only read when ticks are expected; for tempo cases the choice made here has no effect.
    const BeatData& ticks = c.song.BeatStart() != 0 ? *c.song.beat : found;
    const auto timeline = c.fromTempo ? Tempo(120) : tovo::DataHelper::LongsToList(ticks.start, ticks.list);
    // The level is five loops long, so its last tile comes at five times the timeline's last time.
    EXPECT_NEAR(core->allBeats.back()->atTime, timeline.back() * 5, 1e-3f);
  }
  core->foundBeats.reset();
}

TEST_F(BuildLevelTest, LogsEachLoopsStartTime) {
  LogLines log;
  const std::vector<float> timeline = {0.0f, 0.4f, 0.95f, 1.3f};
  ASSERT_TRUE(core->BuildLevel(timeline, false));
  std::vector<std::string> want;
  float start = 0.0f;
  for (int loop = 0; loop < 5; ++loop) {
    // Summed in float step by step rather than multiplied, because the texts are compared exactly
    // and rounding would show in the printed digits.
    start += 1.3f;
    want.push_back(fmt::format("startTime: {}", start));
  }
  EXPECT_EQ(log.lines, want);
  EXPECT_EQ(log.lines.front(), "startTime: 1.3");
}

TEST_F(BuildLevelTest, LoopLevelSetsTheNumberOfLoops) {
  core->loopLevel = 2;
  ASSERT_TRUE(core->BuildLevel(std::vector<float>{0.0f, 1.0f, 2.0f}, false));
  // One start tile plus two loops of two tiles.
  EXPECT_EQ(core->allBeats.size(), 5u);
  EXPECT_EQ(core->allBeats.back()->loop, 1);
}

TEST_F(BuildLevelTest, SongsWithoutATileToHopToAreRefused) {
  struct Case {
    const char* what;
    SongData song;
    int bpm;
    double songSeconds;
  };
  const Case cases[] = {
      {"every tick within 0.2 s of the start", WithBeats(1000, {900, 1100, 1150}), 120, 60.0},
      {"an empty beat list", WithBeats(1000, {}), 120, 60.0},
      {"a tempo song of zero length", SongData{}, 120, 0.0},
      {"a single tick", WithBeats(1000, {2000}), 120, 60.0},
      {"tempo 0", SongData{}, 0, 60.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetSongLength(c.songSeconds);
    // A playable level is built first, so the checks below prove that a refused song clears the
    // old tiles rather than merely adding none.
    ASSERT_TRUE(core->BuildLevel(std::vector<float>{0.0f, 1.0f}, false)) << "an earlier level";
    EXPECT_FALSE(core->BuildLevel(c.song, c.bpm));
    ASSERT_EQ(core->allBeats.size(), 1u) << "a lone start tile";
    EXPECT_EQ(core->lastState, core->allBeats[0].get());
    EXPECT_EQ(core->allBeats[0]->lane, 2);
    EXPECT_TRUE(core->allBeats[0]->isFirst);
  }
}

TEST_F(BuildLevelTest, RebuildingStartsFromScratch) {
  SetSongLength(30.0);
  engine::Random::InitState(9);
  ASSERT_TRUE(core->BuildLevel(SongData{}, 130));
  std::vector<int> lanes;
  for (const auto& t : core->allBeats) lanes.push_back(t->lane);
  // The first build has advanced the generator, so it must be seeded again for the lanes to match.
  engine::Random::InitState(9);
  ASSERT_TRUE(core->BuildLevel(SongData{}, 130));
  std::vector<int> again;
  for (const auto& t : core->allBeats) again.push_back(t->lane);
  EXPECT_EQ(lanes, again) << "same seed, same level";
}

TEST_F(BuildLevelTest, DebugShortensEveryLoop) {
  SetSongLength(100.0);
  ASSERT_TRUE(core->BuildLevel(SongData{}, 120));
  const size_t full = core->allBeats.size();
  GameCore::IsDebug = true;
  ASSERT_TRUE(core->BuildLevel(SongData{}, 120));
  // Five loops end before 50 s, so each lasts under 10 s of the 100 s song.
  EXPECT_LT(core->allBeats.back()->atTime, 5 * 10.0f);
  EXPECT_LT(core->allBeats.size() * 5, full);
}

TEST_F(BuildLevelTest, SharedStateIsReachedWithoutAReference) {
  EXPECT_EQ(GameCore::instance, core);
  // Values that differ from the defaults, so the accessors are shown to read the live controller.
  core->jumpDistance = 11.0f;
  core->dragDelta = 2.5f;
  EXPECT_EQ(GameCore::JumpDistance(), 11.0f);
  EXPECT_EQ(GameCore::DragDelta(), 2.5f);
  EXPECT_EQ(GameCore::JumpHeight(), 6.0f);
  EXPECT_EQ(GameCore::SpeedReduceDelta(), 2.0f);
  EXPECT_EQ(GameCore::SpeedUpPerLoop(), 0.1f);
  EXPECT_EQ(GameCore::GameState(), tovo::GameState::Init);
  ASSERT_TRUE(core->BuildLevel(std::vector<float>{0.0f, 1.0f}, false));
  // Comparing addresses shows that the accessor hands out the controller's own list, not a copy.
  EXPECT_EQ(&GameCore::AllBeats(), &core->allBeats);

  // Destroying the object clears the static instance at once. The fixture's core pointer must not
  // be used after this; only the static accessors are.
  engine.scene().DestroyImmediate(core->gameObject());
  EXPECT_EQ(GameCore::instance, nullptr);
  EXPECT_TRUE(GameCore::AllBeats().empty());
  EXPECT_EQ(GameCore::JumpDistance(), 9.0f) << "the defaults without a controller";
}

}  // namespace
