/*
 * Plays hand-laid levels with simulated keys, pad buttons and stick, and checks where the ball
 * ends up across the lanes. Input is set as held state, then frames are stepped so the game can
 * act on it, and the ball's sideways position is read back. Most tests start the run through
 * TouchHandle, so that only steering is under test.
 */
#include "GameplayFixture.h"
#include "gameplay/KeyboardSteering.h"

namespace gameplaytest {
namespace {

class KeyboardTest : public GameplayFixture {
 protected:
  float BallX() const { return player->character->transform()->localPosition().x; }
  void Hold(engine::Key k, bool down) { engine::Input::SetKey(k, down); }
};

TEST_F(KeyboardTest, SpaceIsTheFirstTouch) {
  // The music check below needs a clip to play.
  SetClip(5);
  HandLevel(std::vector<int>(10, 2));
  ArmHandLevel();
  Step(5);
  Hold(engine::Key::Space, true);
  Step();
  Hold(engine::Key::Space, false);
  EXPECT_EQ(UIManager::State(), UIState::PLAY);
  EXPECT_TRUE(spectrum->Current().isPlaying());
  EXPECT_EQ(player->currentIndex, 1);
}

TEST_F(KeyboardTest, HeldArrowsAndLettersSteerAtAnEvenPaceUpToTheClamp) {
  HandLevel(std::vector<int>(40, 2));
  GameCore::IsDebug = true;
  ArmHandLevel();
  Step(5);
  GameCore::TouchHandle({});
  Step(2);
  Hold(engine::Key::Right, true);
  // Fifteen frames at 60 a second, so an even pace covers a quarter of ballSpeed.
  RunFor(0.25);
  const float after = BallX();
  EXPECT_NEAR(after, g.keyboard->ballSpeed * 0.25f, 0.5f);
  Hold(engine::Key::Right, false);
  Step(5);
  EXPECT_NEAR(BallX(), after, 0.15f);  // released: it stays where the keys left it
  EXPECT_EQ(player->touchOffsetX, tovo::PlayerManager::kNoAnchor);

  Hold(engine::Key::A, true);
  // Two seconds is meant to outlast the trip to the left edge, so the key is still held against
  // the clamp.
  RunFor(2.0);
  EXPECT_NEAR(BallX(), -player->dragRange, 0.05f);
  Hold(engine::Key::A, false);
  Hold(engine::Key::D, true);
  // Six frames must bring the ball more than one unit back; travel stored up beyond the clamp
  // would have to be undone first.
  RunFor(0.1);
  EXPECT_GT(BallX(), -player->dragRange + 1.0f);  // no wind-up past the clamp to undo
  Hold(engine::Key::D, false);
}

TEST_F(KeyboardTest, AFingerOnTheScreenTakesOverFromTheKeys) {
  HandLevel(std::vector<int>(40, 2));
  GameCore::IsDebug = true;
  ArmHandLevel();
  Step(5);
  GameCore::TouchHandle({});
  // No Up event follows, so the finger stays down, unmoving, while the key is held.
  Press(360, 900);
  Step();
  Hold(engine::Key::Left, true);
  RunFor(0.3);
  EXPECT_NEAR(BallX(), 0.0f, 1e-4f);
  Hold(engine::Key::Left, false);
}

TEST_F(KeyboardTest, ThePadsATakesOffAndItsDPadSteers) {
  HandLevel(std::vector<int>(40, 2));
  GameCore::IsDebug = true;
  ArmHandLevel();
  Step(5);
  Hold(engine::Key::PadA, true);
  Step();
  Hold(engine::Key::PadA, false);
  ASSERT_EQ(UIManager::State(), UIState::PLAY);
  Step(2);
  Hold(engine::Key::PadRight, true);
  RunFor(0.25);
  EXPECT_NEAR(BallX(), g.keyboard->ballSpeed * 0.25f, 0.5f);
  Hold(engine::Key::PadRight, false);
}

// The stick is a place across the lanes: held there, the ball goes there and stays;
// inside the dead zone the stick lets go.
struct StickCase {
  float stick;
  float share;  // of the drag range, where the ball ends
};

class StickTest : public KeyboardTest, public ::testing::WithParamInterface<StickCase> {};

TEST_P(StickTest, TheBallGoesWhereTheStickPoints) {
  HandLevel(std::vector<int>(40, 2));
  GameCore::IsDebug = true;
  ArmHandLevel();
  Step(5);
  GameCore::TouchHandle({});
  Step(2);
  engine::Input::SetStickX(GetParam().stick);
  // A full second lets the ball settle: a stick that set a speed would carry it on toward the
  // clamp instead of stopping at its share.
  RunFor(1.0);
  EXPECT_NEAR(BallX(), GetParam().share * player->dragRange, 0.2f) << "stick " << GetParam().stick;
  engine::Input::SetStickX(0);
  Step(5);
  EXPECT_EQ(player->touchOffsetX, tovo::PlayerManager::kNoAnchor) << "back at rest, the stick lets go";
}

// A throw of 0.6 giving half the range fits a dead zone of 0.2 with the rest stretched to full
// scale: (0.6 - 0.2) / (1 - 0.2) = 0.5.
INSTANTIATE_TEST_SUITE_P(Throws, StickTest,
                         ::testing::Values(StickCase{0.1f, 0.0f}, StickCase{1.0f, 1.0f}, StickCase{-1.0f, -1.0f},
                                           StickCase{0.6f, 0.5f}, StickCase{-0.6f, -0.5f}));

}  // namespace
}  // namespace gameplaytest
