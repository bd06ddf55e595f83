// A seeded level played by the autoplay driver lands on the same tiles at the same frames,
// in the same places, every time.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "FlowContent.h"
#include "GameHarness.h"
#include "gameplay/GameCore.h"
#include "gameplay/PlayerManager.h"
#include "platform/engine/Engine.h"
#include "ui/UIManager.h"

namespace flows {
namespace {

using tovo::UIManager;
using tovo::UIState;

struct Landing {
  int index;
  int64_t framesIntoRun;
  int lane;
  float ballX;
  bool operator==(const Landing&) const = default;
};

void PrintTo(const Landing& l, std::ostream* os) {
  *os << "{tile " << l.index << ", frame " << l.framesIntoRun << ", lane " << l.lane << ", x " << l.ballX << "}";
}

struct Played {
  std::vector<int> lanes;  // the built level
  std::vector<Landing> landings;
  int score = 0;
  bool completed = false;
};

// One launch with `seed`: the first song from the menu, played by the driver to its end.
Played Play(uint64_t seed, bool wholeRun) {
  GameHarness::Options o;
  o.seed = seed;
  GameHarness h(o);
  Played p;
  h.Launch();
  EXPECT_TRUE(h.RunUntilState(UIState::IDLE, 2.0)) << h.Describe();
  h.ClaimDailyReward();
  EXPECT_TRUE(h.PlaySong(FlowContent::kFirst)) << h.Describe();
  for (const auto& tile : tovo::GameCore::AllBeats()) p.lanes.push_back(tile->lane);
  if (!wholeRun) return p;

  tovo::PlayerManager* ball = h.player();
  int64_t playFrame = -1;
  int last = -1;
  h.SetFrameHook([&] {
    // The last landing ends the run within its own frame.
    if (playFrame < 0 && UIManager::State() != UIState::PLAY) return;
    const int64_t frame = h.engine().time().frameCount;
    if (playFrame < 0) playFrame = frame;
    if (ball->currentIndex == last) return;
    last = ball->currentIndex;
    const auto& beats = tovo::GameCore::AllBeats();
    const int landed = last - 1;
    const int lane = landed >= 0 && landed < static_cast<int>(beats.size()) ? beats[landed]->lane : 0;
    p.landings.push_back({landed, frame - playFrame, lane, ball->BallX()});
  });
  EXPECT_TRUE(h.RunUntilState(UIState::GAMEOVER, 40.0)) << h.Describe();
  p.score = UIManager::Score();
  p.completed = h.Logged("dead! True");
  return p;
}

TEST(DeterminismTest, SeededLevelAndAutoplayLandTheSameWayTwice) {
  const Played first = Play(7, true);
  const Played second = Play(7, true);
  ASSERT_FALSE(first.landings.empty());
  EXPECT_TRUE(first.completed) << "the driver plays the whole level";
  EXPECT_EQ(first.lanes, second.lanes);
  EXPECT_EQ(first.landings, second.landings);
  EXPECT_EQ(first.score, second.score);
  EXPECT_GT(first.landings.size(), first.lanes.size() / 2);

  // The seed is what fixes the level: another one lays other lanes.
  const Played other = Play(8, false);
  EXPECT_EQ(other.lanes.size(), first.lanes.size());
  EXPECT_NE(other.lanes, first.lanes);
}

}  // namespace
}  // namespace flows
