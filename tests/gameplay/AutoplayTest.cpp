#include <utility>
#include <vector>

#include "GameplayFixture.h"
#include "gameplay/AutoplayDriver.h"
#include "gameplay/LandingProbe.h"

namespace gameplaytest {
namespace {

using tovo::PlayerManager;
using tovo::PlayerState;

class AutoplayTest : public GameplayFixture {
 protected:
  bool WithAutoplay() const override { return true; }
  void SetUp() override {
    GameplayFixture::SetUp();
    probe = engine.scene().Create("Probe")->AddComponent<tovo::LandingProbe>();
    probe->player = player;
    PlayerManager::OnPlayerDead.Subscribe([this](bool c) { results.push_back(c); }, this);
  }
  void TearDown() override {
    PlayerManager::OnPlayerDead.UnsubscribeAll(this);
    GameplayFixture::TearDown();
  }
  bool Over() const { return UIManager::State() == UIState::GAMEOVER; }

  tovo::LandingProbe* probe = nullptr;
  std::vector<bool> results;
};

// A short generated song: beats that speed up and slow down, 12 s a loop, five loops.
std::shared_ptr<tovo::SongData> ShortSong() {
  auto song = std::make_shared<tovo::SongData>();
  song->code = "short";
  tovo::BeatData beat;
  beat.start = 2000;
  int64_t t = beat.start;
  for (int i = 0; t < beat.start + 12000; ++i) {
    t += (i / 8) % 3 == 0 ? 500 : (i / 8) % 3 == 1 ? 350 : 250;
    beat.list.push_back(t);
  }
  song->beat = beat;
  return song;
}

TEST_F(AutoplayTest, PlaysAShortSongThroughToTheEndWithThreeStars) {
  auto song = ShortSong();
  ASSERT_TRUE(Arm(song, 13));
  const int tiles = static_cast<int>(core->allBeats.size());
  ASSERT_TRUE(RunUntil([&] { return Over(); }, 120));
  EXPECT_EQ(results, std::vector<bool>{true});
  EXPECT_EQ(song->star, 3);
  EXPECT_EQ(player->currentIndex, tiles - 1);
  RunFor(0.3);  // the last point comes 0.2 s after the last landing
  EXPECT_EQ(UIManager::GetScore(), tiles);
  EXPECT_EQ(g.autoplay->presses(), 1);
  EXPECT_FALSE(g.autoplay->holding());
  // The finger's drags alone kept the ball on every tile: the ball was never set from outside.
  EXPECT_EQ(static_cast<int>(probe->landings.size()), tiles - 1);

  // Beat sync, with the null device on the virtual clock: at every landing the song's play
  // position is the tile's beat within its loop, through every loop and its speed-up.
  const tovo::LandingProbe::Sync sync = probe->Summarize();
  EXPECT_EQ(sync.count, tiles - 6);  // all but the first hop and the four loops' ends the song restarts at
  EXPECT_LT(sync.maxMs, 2.0);
  int loops = 0;
  for (const auto& l : probe->landings) loops = std::max(loops, l.loop + 1);
  EXPECT_EQ(loops, 5);
}

TEST_F(AutoplayTest, ItPlaysAgainAfterAContinueFromTheTileItLastLandedOn) {
  ASSERT_TRUE(Arm(ShortSong(), 13));
  RunFor(4.0);
  player->Die(false);  // a miss, as if the finger had slipped
  const int from = GameCore::rebornIndex;
  ASSERT_GT(from, 3);
  RunFor(0.5);
  ASSERT_TRUE(Replay(true));
  ASSERT_TRUE(RunUntil([&] { return Over(); }, 120));
  EXPECT_EQ(results, (std::vector<bool>{false, true}));
  EXPECT_EQ(g.autoplay->presses(), 2);
}

// A scripted bad run: the finger lifts after N landings, the ball falls at the next lane
// change; a continue then plays to the end, and a restart is a new run that misses again.
TEST_F(AutoplayTest, MissAfterDropsTheRunAndAContinueSteersToTheEnd) {
  for (const int missAfter : {0, 6}) {
    SCOPED_TRACE(missAfter);
    results.clear();
    g.autoplay->missAfter = missAfter;
    ASSERT_TRUE(Arm(ShortSong(), 13));
    const int tiles = static_cast<int>(core->allBeats.size());
    ASSERT_TRUE(RunUntil([&] { return Over(); }, 120));
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_TRUE(g.autoplay->gaveUp());
    const int landed = player->currentIndex - 1;
    EXPECT_GE(landed, missAfter);
    EXPECT_LT(landed, tiles / 2) << "the ball should fall soon after the finger lifts";

    ASSERT_TRUE(Replay(true));
    ASSERT_TRUE(RunUntil([&] { return Over(); }, 120));
    EXPECT_EQ(results, (std::vector<bool>{false, true})) << "a continue steers to the end";
    EXPECT_FALSE(g.autoplay->gaveUp());

    ASSERT_TRUE(Replay(false));
    ASSERT_TRUE(RunUntil([&] { return Over(); }, 120));
    EXPECT_EQ(results, (std::vector<bool>{false, true, false})) << "a restart misses again";
    UIManager::SetState(UIState::INIT);
    UIManager::SetState(UIState::IDLE);
  }
}

// A replay is a test: the same seed and the same finger give the same level and the same
// landings, frame for frame.
TEST_F(AutoplayTest, TheSameSeedPlaysTheSameRun) {
  core->loopLevel = 1;
  auto play = [&] {
    engine::Random::InitState(11);
    probe->Clear();
    EXPECT_TRUE(Arm(ShortSong(), 13));
    std::vector<std::pair<int, int64_t>> landings;
    const int64_t start = engine.time().frameCount;
    int seen = -1;
    while (!Over() && engine.time().frameCount - start < 3000) {
      Step();
      if (player->currentIndex != seen) {
        seen = player->currentIndex;
        landings.emplace_back(seen, engine.time().frameCount - start);
      }
    }
    std::vector<int> lanes;
    for (auto& t : core->allBeats) lanes.push_back(t->lane);
    UIManager::SetState(UIState::INIT);
    UIManager::SetState(UIState::IDLE);
    return std::make_pair(lanes, landings);
  };
  const auto first = play();
  const auto second = play();
  EXPECT_GT(first.second.size(), 20u);
  EXPECT_EQ(first.first, second.first);
  EXPECT_EQ(first.second, second.second);
}

}  // namespace
}  // namespace gameplaytest
