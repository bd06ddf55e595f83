/*
 * Builds levels from timelines and checks the tiles that come out: their shape, lanes, labels,
 * moving and fake tiles, hop sizes and timing. BuildLevel repeats a timeline for loopLevel loops,
 * while BuildGame adds a single pass and is called directly where a test needs control of the
 * first random draws. The random generator is global, so a test that depends on particular draws
 * seeds it immediately before building. Tiles are read back from core->allBeats, where index 0 is
 * the start tile and each loop adds one tile fewer than its timeline has times.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LevelFixture.h"

namespace {

using leveltest::EvenTimeline;
using leveltest::LevelFixture;
using tovo::GameCore;
using tovo::MapState;
using tovo::MapStateList;

// Lanes 1, 2 and 3 stand at x -2.75, 0 and 2.75.
constexpr float kLaneWidth = 2.75f;

// Leaves out the start tile, so each loop gives the same number of tiles. The pointers are
// borrowed from the list and must not be kept across a rebuild.
std::vector<const MapState*> TilesOfLoop(const MapStateList& tiles, int loop) {
  std::vector<const MapState*> out;
  for (const auto& t : tiles) {
    if (t->index > 0 && t->loop == loop) out.push_back(t.get());
  }
  return out;
}

// A checkpoint hides a percentage on the same tile, so a test that cares about both being set has
// to check the fields itself.
std::string LabelOf(const MapState& t) {
  if (t.checkPoint) return "star" + std::to_string(t.checkPoint);
  return t.percent ? std::to_string(t.percent) : "";
}

// What every built level must hold, whatever the timeline and the random draws.
void ExpectLevelShape(const MapStateList& tiles, int loops) {
  // A failed ASSERT leaves only this helper, not the calling test; it guards the accesses to the
  // first and last tile below.
  ASSERT_GE(tiles.size(), 2u);
  const MapState& start = *tiles[0];
  EXPECT_EQ(start.lane, 2);
  EXPECT_TRUE(start.isFirst);
  EXPECT_FALSE(start.hasFake);
  EXPECT_EQ(start.atTime, 0.0f);
  EXPECT_EQ(start.pointZ, 0.0f);
  int ends = 0;
  for (size_t i = 0; i < tiles.size(); ++i) {
    const MapState& t = *tiles[i];
    SCOPED_TRACE("tile " + std::to_string(i));
    EXPECT_EQ(t.index, static_cast<int>(i));
    EXPECT_GE(t.lane, 1);
    EXPECT_LE(t.lane, 3);
    EXPECT_FLOAT_EQ(t.pointX, static_cast<float>(t.lane - 2) * kLaneWidth);
    ends += t.isEnd ? 1 : 0;
    // The last tile has no follower to measure against; its zero length, duration and height are
    // checked after the loop.
    if (i + 1 == tiles.size()) break;
    const MapState& next = *tiles[i + 1];
    EXPECT_GE(next.atTime, t.atTime);
    EXPECT_GE(next.pointZ, t.pointZ);
    // Positions are running float sums, so the tolerance grows with distance: 1e-5 up to position
    // 1, but 0.01 at position 1000.
    EXPECT_NEAR(t.length, next.pointZ - t.pointZ, 1e-5f * std::max(1.0f, next.pointZ));
    EXPECT_NEAR(t.duration, next.atTime - t.atTime, 1e-5f * std::max(1.0f, next.atTime));
    EXPECT_GT(t.length, 0.0f);
    EXPECT_GT(t.height, 0.0f);
    EXPECT_GE(next.loop, t.loop);
    EXPECT_EQ(next.isFirst, next.loop != t.loop) << "the first tile of each later loop";
  }
  const MapState& last = *tiles.back();
  EXPECT_TRUE(last.isEnd);
  EXPECT_EQ(last.duration, 0.0f);
  EXPECT_EQ(last.length, 0.0f);
  EXPECT_EQ(last.height, 0.0f);
  EXPECT_EQ(last.loop, loops - 1);
  // Every loop closes with its own end tile, not just the last one.
  EXPECT_EQ(ends, loops);
}

struct Scenario {
  const char* name;
  double songSeconds;  // tempo scenarios
  int bpm;
  std::vector<float> timeline;  // used when bpm is 0
};

class BuildGameTest : public LevelFixture {
 protected:
  std::vector<float> TimelineOf(const Scenario& s) {
    // A bpm of 0 marks a scenario that brings its own times; songSeconds is then ignored.
    if (s.bpm == 0) return s.timeline;
    SetSongLength(s.songSeconds);
    return Tempo(s.bpm);
  }
  // Tempo levels of three minutes at 120: about 190 tiles a loop.
  std::vector<float> LongTempo() {
    SetSongLength(180.0);
    return Tempo(120);
  }
};

std::vector<float> JitteredTicksTimeline() {
  std::vector<int64_t> ticks;
  // The jitter steps forward by 37 or back by 53, so gaps are 467 or 377 and the ticks keep
  // rising: 1000, 1467, 1934, 2311.
  for (int i = 0; i < 400; ++i) ticks.push_back(1000 + 430 * i + (i * 37) % 90);
  return tovo::DataHelper::LongsToList(1000, ticks);
}

TEST_F(BuildGameTest, LevelsKeepTheirShape) {
  const Scenario scenarios[] = {
      {"tempo 120, three minutes", 180.0, 120, {}},
      {"tempo 180, four minutes", 240.0, 180, {}},
      {"tempo 150, twenty seconds", 20.0, 150, {}},
      {"beat ticks", 0, 0, JitteredTicksTimeline()},
      {"two times", 0, 0, {0.0f, 1.5f}},
      {"four times", 0, 0, {0.0f, 0.5f, 1.0f, 1.5f}},
  };
  for (const Scenario& s : scenarios) {
    // Both hop modes run on every timeline, whatever its source, because the shape must not depend
    // on how hops are sized.
    for (const bool fromTempo : {true, false}) {
      for (uint64_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(std::string(s.name) + (fromTempo ? ", tempo hops" : ", timed hops") + ", seed " +
                     std::to_string(seed));
        engine::Random::InitState(seed);
        ASSERT_TRUE(core->BuildLevel(TimelineOf(s), fromTempo));
        ExpectLevelShape(core->allBeats, core->loopLevel);
      }
    }
  }
}

TEST_F(BuildGameTest, EachLoopCarriesItsLabelsInOrder) {
  // The stars stand where 30, 60 and 90 would be.
  const std::vector<std::string> all = {"10", "20", "star1", "40", "50", "star2", "70", "80", "star3"};
  ASSERT_TRUE(core->BuildLevel(LongTempo(), true));
  for (int loop = 0; loop < core->loopLevel; ++loop) {
    std::vector<std::string> labels;
    for (const MapState* t : TilesOfLoop(core->allBeats, loop)) {
      EXPECT_FALSE(t->percent && t->checkPoint) << "one label per tile";
      if (!LabelOf(*t).empty()) labels.push_back(LabelOf(*t));
    }
    EXPECT_EQ(labels, all) << "loop " << loop;
  }
}

TEST_F(BuildGameTest, TilesBehindTheirTenthsCatchUpOneLabelAtATime) {
  // The three tiles of a loop lie at 33, 67 and 100 % of it. The first has already passed 10, 20
  // and 30 but takes only the 10, so the loop ends at star1 and the later labels never appear.
  ASSERT_TRUE(core->BuildLevel(std::vector<float>{0.0f, 1.0f, 2.0f, 3.0f}, false));
  for (int loop = 0; loop < core->loopLevel; ++loop) {
    std::vector<std::string> labels;
    for (const MapState* t : TilesOfLoop(core->allBeats, loop)) labels.push_back(LabelOf(*t));
    EXPECT_EQ(labels, (std::vector<std::string>{"10", "20", "star1"})) << "loop " << loop;
  }
}

TEST_F(BuildGameTest, FirstTilesOfEveryTimelineLengthStandInTheMiddleUnlessThatMakesFourInARow) {
  const auto timeline = LongTempo();
  const int n = static_cast<int>(timeline.size());
  for (uint64_t seed = 1; seed <= 3; ++seed) {
    engine::Random::InitState(seed);
    ASSERT_TRUE(core->BuildLevel(timeline, true));
    const auto& tiles = core->allBeats;
    int checked = 0;
    int moved = 0;
    for (size_t i = 1; i < tiles.size(); ++i) {
      // The index counts over the whole level while a loop adds only n - 1 tiles, so the rule
      // drifts against the loops: index n is the first tile of loop 1, but 2n is the second tile
      // of loop 2.
      if (tiles[i]->index % n >= 3) continue;
      ++checked;
      // A fourth middle tile in a row within the loop goes to lane 1 instead.
      const bool fourthInARow = i >= 3 && !tiles[i]->isFirst && !tiles[i - 1]->isFirst &&
                                tiles[i - 1]->lane == 2 && tiles[i - 2]->lane == 2 && tiles[i - 3]->lane == 2;
      if (tiles[i]->lane != 2) {
        EXPECT_EQ(tiles[i]->lane, 1) << "tile " << i;
        EXPECT_TRUE(fourthInARow) << "tile " << i;
        ++moved;
      }
    }
    // The first loop gives only indices 1 and 2, so ten checks cannot be reached without the later
    // loops.
    EXPECT_GE(checked, 10) << "the rule reaches into later loops";
    EXPECT_LT(moved, checked);
  }
}

// The first random draw of a level is the lane of tile 3: u from -1..1 and lane
// ((2 + u + 3) mod 3) + 1; the middle lane would make four tiles in a row.
TEST_F(BuildGameTest, TileThreeIsTheFirstRandomLaneAndLeavesTheMiddleWhenItWouldRepeat) {
  const auto timeline = EvenTimeline(101, 0.5f);
  struct Case {
    int u;
    int lane;
  };
  // By the formula, u -1 gives lane 2, which would be the fourth in a row and becomes 1; u 0 gives
  // 5 mod 3 + 1 = 3; u 1 gives 6 mod 3 + 1 = 1.
  for (const Case& c : {Case{-1, 1}, Case{0, 3}, Case{1, 1}}) {
    uint64_t seed = 0;
    // Tries seeds until one has the wanted first draw.
    for (;; ++seed) {
      engine::Random::InitState(seed);
      if (engine::Random::RangeInclusive(-1, 1) == c.u) break;
    }
    // The search used up that draw, so the generator is seeded again to let the build receive it.
    engine::Random::InitState(seed);
    core->ResetToStartTile();
    ASSERT_TRUE(core->BuildGame(timeline, 0, 0.0f, false));
    EXPECT_EQ(core->allBeats[1]->lane, 2);
    EXPECT_EQ(core->allBeats[2]->lane, 2);
    EXPECT_EQ(core->allBeats[3]->lane, c.lane) << "u " << c.u;
  }
}

// A tile draws its lane before its label redraws the frequencies: tile 3 takes draw 1,
// its 10 % label draws 2 and 3, and tile 4 takes draw 4.
TEST_F(BuildGameTest, ATileDrawsItsLaneBeforeItsLabel) {
  // Tiles 1 and 2 lie at 1 and 2 % of the ten seconds and get no label, which leaves the first
  // three lanes fixed and makes tile 3, at 50 %, the first to draw and the first to be labelled.
  const std::vector<float> timeline = {0.0f, 0.1f, 0.2f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f};
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    engine::Random::InitState(seed);
    const int first = engine::Random::RangeInclusive(-1, 1);
    // The two results are dropped; the calls only move the generator on to the draw that tile 4
    // will take.
    engine::Random::RangeInclusive(5, 13);
    engine::Random::RangeInclusive(1, 18);
    const int fourth = engine::Random::RangeInclusive(-1, 1);
    int lane3 = ((2 + first + 3) % 3) + 1;
    if (lane3 == 2) lane3 = 1;  // fourth middle tile in a row
    // Here u -1 keeps the lane, 0 moves one on and 1 moves two on, wrapping after 3. No repeat
    // check is needed, since lane3 is never 2 and tile 4 is at most the second in its lane.
    const int lane4 = ((lane3 + fourth + 3) % 3) + 1;

    engine::Random::InitState(seed);
    core->ResetToStartTile();
    ASSERT_TRUE(core->BuildGame(timeline, 0, 0.0f, false));
    ASSERT_EQ(core->allBeats[3]->percent, 10);
    EXPECT_EQ(core->allBeats[3]->lane, lane3) << "seed " << seed;
    EXPECT_EQ(core->allBeats[4]->lane, lane4) << "seed " << seed;
  }
}

TEST_F(BuildGameTest, NoMoreThanThreeTilesInARowShareALaneWithinALoop) {
  const auto timeline = LongTempo();
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    engine::Random::InitState(seed);
    ASSERT_TRUE(core->BuildLevel(timeline, true));
    const auto& tiles = core->allBeats;
    // Each loop's count starts at the tile it closes: the start tile or the last loop's end.
    int run = 1;
    for (size_t i = 1; i < tiles.size(); ++i) {
      // Reset before the comparison: if a loop ends with three tiles in lane 1 and the next begins
      // in lane 1, the run there is 2, not 4.
      if (tiles[i]->isFirst) run = 1;
      run = tiles[i]->lane == tiles[i - 1]->lane ? run + 1 : 1;
      EXPECT_LE(run, 3) << "seed " << seed << ", tile " << i;
    }
  }
}

TEST_F(BuildGameTest, EachLoopStartsMovingTilesAtItsOwnFrequency) {
  ASSERT_TRUE(core->BuildLevel(LongTempo(), true));
  // One entry per loop, so the test relies on the controller building at least five loops.
  const int frequency[] = {10, 8, 7, 5, 4};
  for (int loop = 0; loop < 5; ++loop) {
    const auto tiles = TilesOfLoop(core->allBeats, loop);
    auto firstMoving = std::find_if(tiles.begin(), tiles.end(), [](const MapState* t) { return t->speedMove != 0.0f; });
    ASSERT_NE(firstMoving, tiles.end());
    auto firstMatch = std::find_if(tiles.begin(), tiles.end(), [&](const MapState* t) {
      // The match uses the index in the whole level, not within the loop. For loop 0 with
      // frequency 10 it is tile 9, as checked at the end. Only the first moving tile is
      // predictable, because labels redraw the frequencies later.
      return t->index % frequency[loop] == frequency[loop] - 1;
    });
    EXPECT_EQ(*firstMoving, *firstMatch) << "loop " << loop;
    EXPECT_FLOAT_EQ((*firstMoving)->speedMove, 1.0f);
  }
  EXPECT_EQ(core->allBeats[9]->speedMove, 1.0f);
}

TEST_F(BuildGameTest, MovingTilesSpeedUpThroughTheLoopAndNeverHaveFakes) {
  const auto timeline = LongTempo();
  for (uint64_t seed = 1; seed <= 4; ++seed) {
    engine::Random::InitState(seed);
    ASSERT_TRUE(core->BuildLevel(timeline, true));
    int fakes = 0;
    for (int loop = 0; loop < core->loopLevel; ++loop) {
      int moved = 0;
      bool seventyPassed = false;
      for (const MapState* t : TilesOfLoop(core->allBeats, loop)) {
        // Updated before the fake check, so the tile that carries the 70 % label may itself have a
        // fake.
        seventyPassed = seventyPassed || t->percent == 70;
        if (t->speedMove != 0.0f) {
          // Within each loop the speeds run 1.0, 1.1, 1.2 and so on, and stay at 6.0 from the 51st
          // moving tile.
          EXPECT_EQ(t->speedMove, std::min(1.0f + 0.1f * static_cast<float>(moved), 6.0f));
          EXPECT_FALSE(t->hasFake) << "tile " << t->index;
          ++moved;
        }
        if (t->hasFake) {
          EXPECT_TRUE(seventyPassed) << "fake before the 70 % label on tile " << t->index;
          ++fakes;
        }
      }
      EXPECT_GT(moved, 0);
    }
    EXPECT_GT(fakes, 0) << "seed " << seed;
  }
}

TEST_F(BuildGameTest, TimedHopsFollowTheGapToTheNextTile) {
  // Gaps 0.1, 0.4, 0.5, 0.6, 1.2 s: both bounds and the range between.
  ASSERT_TRUE(core->BuildLevel(std::vector<float>{0.0f, 0.1f, 0.5f, 1.0f, 1.6f, 2.8f}, false));
  struct Case {
    float length;
    float height;
  };
  // Length is 22.5 per second of gap, held between 6.3 and 22.5: 0.4 s gives 9.0, 0.1 s is raised
  // to 6.3 and 1.2 s is cut from 27. Height is 12 per second, held between 4.2 and 6.9, so 0.6 s
  // already meets its upper bound at 7.2.
  const Case want[] = {{6.3f, 4.2f}, {9.0f, 4.8f}, {11.25f, 6.0f}, {13.5f, 6.9f}, {22.5f, 6.9f}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(core->allBeats[i]->length, want[i].length, 1e-4f) << "tile " << i;
    EXPECT_NEAR(core->allBeats[i]->height, want[i].height, 1e-4f) << "tile " << i;
  }
}

TEST_F(BuildGameTest, ANewControllerBuildsFromAStartTile) {
  // ResetToStartTile is deliberately not called here: BuildGame has to supply the start tile
  // itself.
  ASSERT_TRUE(core->BuildGame({0.0f, 0.5f, 1.0f}, 0, 0.0f, false));
  ASSERT_EQ(core->allBeats.size(), 3u);
  EXPECT_TRUE(core->allBeats[0]->isFirst);
  EXPECT_EQ(core->allBeats[0]->lane, 2);
  EXPECT_EQ(core->lastState, core->allBeats[2].get());
}

TEST_F(BuildGameTest, AnEmptyTimelineIsRefusedAndASingleTimeMakesNoTile) {
  core->ResetToStartTile();
  // An empty timeline returns false and leaves the list alone, while a single time returns true
  // although it adds nothing, so true does not promise a tile to hop to.
  EXPECT_FALSE(core->BuildGame({}, 0, 0.0f, true));
  EXPECT_EQ(core->allBeats.size(), 1u);
  EXPECT_TRUE(core->BuildGame({0.0f}, 0, 0.0f, true));
  EXPECT_EQ(core->allBeats.size(), 1u);
  EXPECT_EQ(core->lastState, core->allBeats[0].get());
}

TEST_F(BuildGameTest, LoopsFollowOnWhereThePreviousTimelineEnded) {
  const std::vector<float> timeline = {0.0f, 0.5f, 1.25f, 2.0f};
  ASSERT_TRUE(core->BuildLevel(timeline, false));
  // The first time of a timeline belongs to the tile already standing there, so four times add
  // three tiles per loop.
  ASSERT_EQ(core->allBeats.size(), 1u + 3u * core->loopLevel);
  for (int loop = 0; loop < core->loopLevel; ++loop) {
    const auto tiles = TilesOfLoop(core->allBeats, loop);
    ASSERT_EQ(tiles.size(), 3u);
    for (size_t j = 0; j < 3; ++j) {
      // Each loop is shifted by the 2.0 s the timeline lasts, so the 0.5 s tile of loop 1 comes at
      // 2.5 s.
      EXPECT_FLOAT_EQ(tiles[j]->atTime, 2.0f * static_cast<float>(loop) + timeline[j + 1]);
    }
  }
  EXPECT_FLOAT_EQ(core->allBeats[3]->duration, 0.5f) << "a loop's end tile leads into the next loop";
}

}  // namespace
