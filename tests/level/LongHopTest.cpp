/*
 * Checks where the level builder drops a beat and how the tile before the gap is shaped. A level
 * is built into core->allBeats, Place matches its tiles to positions on the timeline by their
 * times, and IsLongHop recognises the tiles that jump a gap. The tests then compare the two views:
 * the distance between neighbouring positions must agree with the size of the hop. Gap places
 * depend on the random seed, so the main test repeats over several seeds.
 */
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LevelFixture.h"

namespace {

using leveltest::EvenTimeline;
using leveltest::LevelFixture;
using tovo::MapState;

// A tempo level now and then drops a beat; the tile before the gap hops twice as far
// and a quarter higher. These tests find each tile's timeline position from its time.
class LongHopTest : public LevelFixture {
 protected:
  // The tile pointer refers to an object held by core->allBeats, so a Placed must not be used
  // after the level is built again.
  struct Placed {
    const MapState* tile;
    int position;
  };

  // Tiles of each loop with their timeline positions, built as the level builder counts.
  std::vector<std::vector<Placed>> Place(const std::vector<float>& timeline) {
    std::vector<std::vector<Placed>> loops(core->loopLevel);
    float start = 0.0f;
    std::vector<std::map<float, int>> byTime(core->loopLevel);
    for (int loop = 0; loop < core->loopLevel; ++loop) {
      // Times serve as exact float keys, so they must come from the same additions as the
      // builder's. With times 0, 0.5, 1.0 the second loop starts at 1.0 and its position 1 is
      // found at 1.5. Position 0 gets no entry because a loop's first tile belongs to position 1.
      for (size_t j = 1; j < timeline.size(); ++j) byTime[loop][timeline[j] + start] = static_cast<int>(j);
      start += timeline.back();
    }
    for (const auto& t : core->allBeats) {
      // Tile 0 is the start tile and stands for no beat.
      if (t->index == 0) continue;
      auto found = byTime[t->loop].find(t->atTime);
      EXPECT_NE(found, byTime[t->loop].end()) << "tile " << t->index << " is off the timeline";
      // The expectation above does not stop the function, so the end iterator must be kept from
      // being dereferenced.
      if (found != byTime[t->loop].end()) loops[t->loop].push_back({t.get(), found->second});
    }
    return loops;
  }

  bool IsLongHop(const MapState& t) const {
    // Exact comparison works because 2 and 1.25 are exact floats and the same products are
    // expected in the tile.
    return t.length == 2 * core->jumpDistance && t.height == 1.25f * core->jumpHeight;
  }
};

TEST_F(LongHopTest, GapsComeAfterTheSixteenthTileAndAtLeastFifteenApart) {
  // The length must be set before Tempo, which lays the beats over the current song.
  SetSongLength(180.0);
  const auto timeline = Tempo(120);
  const int n = static_cast<int>(timeline.size());
  for (uint64_t seed = 1; seed <= 5; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    engine::Random::InitState(seed);
    ASSERT_TRUE(core->BuildLevel(timeline, true));
    const auto loops = Place(timeline);
    for (int loop = 0; loop < core->loopLevel; ++loop) {
      const auto& tiles = loops[loop];
      std::vector<int> longHops;  // which tile of the loop, counted from 1
      for (size_t i = 0; i < tiles.size(); ++i) {
        const MapState& t = *tiles[i].tile;
        if (IsLongHop(t)) {
          longHops.push_back(static_cast<int>(i) + 1);
          // Together with the next line this gives the allowed range: with n = 100, positions 5 to
          // 94.
          EXPECT_GE(tiles[i].position, 5);
          EXPECT_LT(tiles[i].position, n - 5);
        } else if (t.index + 1 < static_cast<int>(core->allBeats.size())) {
          // The last tile of the whole level escapes this check, as no tile follows it.
          EXPECT_EQ(t.length, core->jumpDistance);
          EXPECT_EQ(t.height, core->jumpHeight);
        }
        if (i + 1 < tiles.size()) {
          EXPECT_EQ(tiles[i + 1].position - tiles[i].position, IsLongHop(t) ? 2 : 1)
              << "a long hop jumps exactly one dropped beat";
        }
      }
      ASSERT_FALSE(longHops.empty()) << "loop " << loop;
      // The first gap does not vary with the seed; the later ones may, within the 15 to 39 tiles
      // checked below.
      EXPECT_EQ(longHops.front(), 16) << "loop " << loop;
      for (size_t h = 1; h < longHops.size(); ++h) {
        EXPECT_GE(longHops[h] - longHops[h - 1], 15);
        EXPECT_LE(longHops[h] - longHops[h - 1], 39);
      }
      // Position 0 has no tile and each gap removes one more: 101 times with 3 gaps leave 97
      // tiles.
      EXPECT_EQ(static_cast<int>(tiles.size()), n - 1 - static_cast<int>(longHops.size()));
    }
  }
}

TEST_F(LongHopTest, TheLastFivePositionsNeverLeaveAGap) {
  struct Case {
    int times;
    bool longHop;  // does tile 16 (position 16) leave a gap?
  };
  // Position 16 must lie below times - 5. With 21 times the limit is 16, so there is no gap; with
  // 22 it is 17, so there is one.
  for (const Case& c : {Case{21, false}, Case{22, true}, Case{40, true}}) {
    const auto timeline = EvenTimeline(c.times, 0.5f);
    // BuildGame is called directly here, so the list is first taken back to the start tile.
    // Otherwise allBeats[16] would not be the sixteenth tile of this round.
    core->ResetToStartTile();
    ASSERT_TRUE(core->BuildGame(timeline, 0, 0.0f, true));
    bool any = false;
    for (const auto& t : core->allBeats) any = any || IsLongHop(*t);
    EXPECT_EQ(any, c.longHop) << c.times << " times";
    if (c.longHop) {
      EXPECT_TRUE(IsLongHop(*core->allBeats[16]));
    }
  }
}

TEST_F(LongHopTest, TimedHopsNeverDropABeat) {
  const auto timeline = EvenTimeline(200, 0.45f);
  ASSERT_TRUE(core->BuildLevel(timeline, false));
  // One start tile, then 199 per loop since position 0 has none: three loops would give 598.
  EXPECT_EQ(core->allBeats.size(), 1u + 199u * core->loopLevel);
}

}  // namespace
