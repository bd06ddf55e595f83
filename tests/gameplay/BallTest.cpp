#include <cmath>
#include <vector>

#include "GameplayFixture.h"
#include "gameplay/PlaneScript.h"
#include "gameplay/SpectrumHelper.h"
#include "platform/engine/Time.h"

namespace gameplaytest {
namespace {

using tovo::PlayerManager;
using tovo::PlayerState;

class BallTest : public GameplayFixture {
 protected:
  // A hand-laid level, armed and started: the first touch is taken between frames.
  void Start(const std::vector<int>& lanes, float gap = 0.5f) {
    HandLevel(lanes, gap);
    ArmHandLevel();
    Step(20);  // the tiles ahead come out before the touch
    GameCore::TouchHandle({});
    startedAt = engine.time().time;
  }
  // Runs until the ball has left `index` tiles behind or died; the game time of the
  // start of the frame in which it happened, counted from the first touch.
  double RunToLanding(int index) {
    double frameStart = engine.time().time;
    while (player->currentIndex <= index && player->state == PlayerState::RUN && engine.time().time < 600) {
      frameStart = engine.time().time;
      Step();
    }
    return frameStart - startedAt;
  }
  float BallX() const { return player->character->transform()->localPosition().x; }
  float BallY() const { return player->character->transform()->localPosition().y; }

  double startedAt = 0;
};

TEST_F(BallTest, TheFirstTouchLandsOnTheStartTileAndHopsOnTheBeat) {
  Start({2, 2, 2, 2});
  EXPECT_EQ(core->gameState, GameState::Playing);
  EXPECT_EQ(UIManager::State(), UIState::PLAY);
  EXPECT_EQ(player->currentIndex, 1);
  EXPECT_FLOAT_EQ(player->currentSpeed, 18.0f);

  RunFor(0.25);
  EXPECT_NEAR(BallY(), 6.0f, 0.1f);  // the top of the hop at half time
  EXPECT_NEAR(player->transform()->localPosition().z, 4.5f, 0.4f);

  const double at = RunToLanding(1);
  EXPECT_NEAR(at, 0.5, 1.0 / 60 + 1e-6);
  EXPECT_EQ(player->currentIndex, 2);
  EXPECT_EQ(GameCore::rebornIndex, 1);
  // Forward position snaps to the tile (plus the part of a frame the landing came late).
  EXPECT_NEAR(player->transform()->localPosition().z, 9.0f, 18.0f / 60 + 1e-3f);
}

TEST_F(BallTest, ABallBesideTheTileFallsOnAndIsSavedByALateFinger) {
  Start({2, 3, 3});
  RunFor(0.505);  // the hop is over; the ball is 2.75 beside the tile
  EXPECT_EQ(player->currentIndex, 1);
  EXPECT_LT(BallY(), 0.0f);
  EXPECT_EQ(player->state, PlayerState::RUN);
  player->touchDeltaX = 2.75f;
  Step(2);
  EXPECT_EQ(player->currentIndex, 2);
  EXPECT_EQ(player->state, PlayerState::RUN);
}

TEST_F(BallTest, ABallThatNeverReachesTheTileDiesTwoUnitsBelowTheFloor) {
  LogLines log;
  std::vector<bool> deaths;
  PlayerManager::OnPlayerDead.Subscribe([&deaths](bool c) { deaths.push_back(c); }, this);
  Start({2, 3, 3});
  player->touchDeltaX = 1.25f;  // 1.5 from the tile: not close enough
  RunFor(0.53);
  EXPECT_EQ(player->state, PlayerState::RUN);
  RunFor(0.02);  // a 0.5 s hop of height 6 is 2 below the floor 0.539 s in
  EXPECT_EQ(player->state, PlayerState::DIE);
  EXPECT_EQ(deaths, std::vector<bool>{false});
  EXPECT_EQ(UIManager::State(), UIState::GAMEOVER);
  EXPECT_EQ(core->gameState, GameState::GameOver);
  EXPECT_TRUE(log.Contains("dead! False"));
  PlayerManager::OnPlayerDead.UnsubscribeAll(this);
}

TEST_F(BallTest, TheLastTileOfTheLevelCompletesIt) {
  std::vector<bool> deaths;
  PlayerManager::OnPlayerDead.Subscribe([&deaths](bool c) { deaths.push_back(c); }, this);
  Start({2, 2});
  RunToLanding(1);
  EXPECT_EQ(deaths, std::vector<bool>{true});
  EXPECT_EQ(BallY(), 0.0f);
  EXPECT_EQ(player->transform()->localPosition().y, 0.0f);
  EXPECT_EQ(UIManager::State(), UIState::GAMEOVER);
  PlayerManager::OnPlayerDead.UnsubscribeAll(this);
}

TEST_F(BallTest, ALoopsEndSpeedsTheBallUpAndRestartsTheSongFasterOnTheOtherSource) {
  SetClip(5);
  HandLevel({2, 2, 2, 2});
  core->allBeats[1]->isEnd = true;
  ArmHandLevel();
  Step(5);
  GameCore::TouchHandle({});
  EXPECT_EQ(spectrum->audioIndex, 0);
  RunToLanding(1);
  EXPECT_FLOAT_EQ(player->offsetSpeed, 1.1f);
  EXPECT_EQ(spectrum->audioIndex, 1);
  EXPECT_FLOAT_EQ(spectrum->Current().pitch(), 1.1f);
  EXPECT_TRUE(spectrum->Current().isPlaying());
  EXPECT_FALSE(spectrum->audioSource[0]->isPlaying());
  // The song starts again where the hop clock stands: the part of a frame the landing
  // came late, plus the frame played since.
  EXPECT_NEAR(spectrum->Current().time(), player->landedOvershoot + 1.1 / 60, 2e-3);
}

TEST_F(BallTest, SteeringIsClampedSoEveryLaneAndNoMoreIsReachable) {
  Start({2, 2, 2, 2});
  for (float want : {10.0f, -10.0f, 2.75f, -6.5f}) {
    player->touchDeltaX = want;
    Step();
    EXPECT_FLOAT_EQ(BallX(), engine::Clamp(want, -6.5f, 6.5f)) << want;
  }
}

TEST_F(BallTest, InDebugModeTheBallLandsWhereverItIs) {
  GameCore::IsDebug = true;
  Start({2, 1, 3, 2});
  player->touchDeltaX = 6.5f;
  RunToLanding(2);
  EXPECT_EQ(player->currentIndex, 3);
}

// The hop clock keeps the beat's phase: a landing seen a frame late starts the next hop
// that much in, so hops that are no whole number of frames never drift off the beats.
TEST_F(BallTest, LandingsStayOnTheBeatsHopAfterHop) {
  std::vector<int> lanes(41, 2);
  Start(lanes, 0.21f);
  const double frame = 1.0 / 60;
  for (int i = 1; i <= 39; ++i) {
    const double at = RunToLanding(i);
    ASSERT_EQ(player->state, PlayerState::RUN);
    EXPECT_GE(at, 0.21 * i - 1e-4) << i;
    EXPECT_LT(at, 0.21 * i + frame + 1e-4) << i;
  }
}

TEST_F(BallTest, WithoutKeepingThePhaseTheHopsFallBehind) {
  player->keepBeatPhase = false;
  std::vector<int> lanes(41, 2);
  Start(lanes, 0.21f);
  const double at = RunToLanding(39);
  EXPECT_GT(at - 0.21 * 39, 5.0 / 60);  // most of a frame lost at every landing
}

TEST_F(BallTest, AFreshRunForgetsTheStarsOfTheLastOneAndAContinueKeepsThem) {
  HandLevel({2, 2, 2, 2, 2});
  player->currentCheckpoint = 2;
  player->currentLoop = 1;
  player->InitGame(3);
  EXPECT_EQ(player->currentCheckpoint, 2);
  EXPECT_EQ(player->currentLoop, 1);
  EXPECT_EQ(player->currentIndex, 3);
  EXPECT_FLOAT_EQ(player->transform()->localPosition().z, 27.0f);
  player->InitGame(0);
  EXPECT_EQ(player->currentCheckpoint, 0);
  EXPECT_EQ(player->currentLoop, 0);
  EXPECT_EQ(player->transform()->localPosition().z, 0.0f);
}

// Finger steering through the UI's routing and the touch panel.
class FingerTest : public BallTest {
 protected:
  float WorldX(float screenX) const { return player->TouchWorldX({screenX, 900, 0}); }
};

TEST_F(FingerTest, ADragMovesTheBallByTheFingersWayTimesTheGain) {
  Start({2, 2, 2, 2, 2, 2});
  Press(360, 900);
  Pointer(engine::PointerPhase::Move, 380, 900);  // the drag begins here, past the UI's threshold
  Pointer(engine::PointerPhase::Move, 440, 900);
  Step();
  const float expected = (WorldX(440) - WorldX(380)) * GameCore::DragDelta();
  EXPECT_GT(expected, 0.5f);
  EXPECT_NEAR(player->touchDeltaX, expected, 1e-3f);
  EXPECT_NEAR(BallX(), expected, 0.05f);
}

TEST_F(FingerTest, ANewDragCarriesOnFromWhereTheBallIs) {
  Start({2, 2, 2, 2, 2, 2});
  Press(360, 900);
  Pointer(engine::PointerPhase::Move, 380, 900);
  Pointer(engine::PointerPhase::Move, 440, 900);
  Step();
  const float after = BallX();
  EXPECT_GT(after, 0.5f);
  Pointer(engine::PointerPhase::Up, 440, 900);
  Step();
  EXPECT_EQ(player->touchOffsetX, PlayerManager::kNoAnchor);
  // Far to the left this time, and only a little way right: the ball moves a little.
  Press(100, 900);
  Pointer(engine::PointerPhase::Move, 120, 900);
  Pointer(engine::PointerPhase::Move, 140, 900);
  Step();
  EXPECT_NEAR(BallX(), after + (WorldX(140) - WorldX(120)) * GameCore::DragDelta(), 0.05f);
}

TEST_F(FingerTest, APressDuringPlayLeavesTheRunAndTheAnchorAlone) {
  Start({2, 2, 2, 2, 2, 2});
  Press(360, 900);
  Pointer(engine::PointerPhase::Move, 380, 900);
  Pointer(engine::PointerPhase::Move, 440, 900);
  Step();
  const float anchor = player->touchBeginX;
  const int index = player->currentIndex;
  Press(200, 900);  // a second press without a release (a lost finger)
  Step();
  EXPECT_EQ(player->currentIndex, index);
  EXPECT_EQ(core->gameState, GameState::Playing);
  EXPECT_EQ(player->touchBeginX, anchor);
}

}  // namespace
}  // namespace gameplaytest
