/*
 * Drives a complete game through the harness and checks that a pause freezes the ball, the song
 * and the UI state together and that they come back together after a count-in. The fixture brings
 * each of its tests to a run already in PLAY; the tests then press keys, take the window's focus
 * away or tap the panel's buttons, and read the outcome from global objects such as the player,
 * the music and the pause panel. The last test builds its own harness, since it needs the moment
 * before the run starts.
 */
#include <gtest/gtest.h>

#include "GameHarness.h"
#include "FlowContent.h"
#include "gameplay/GameCore.h"
#include "gameplay/LandingProbe.h"
#include "gameplay/PlayerManager.h"
#include "gameplay/SpectrumHelper.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Time.h"
#include "ui/UIBase.h"
#include "ui/UIGameMenu.h"
#include "ui/UIManager.h"
#include "ui/UIPause.h"

namespace flows {
namespace {

using tovo::UIManager;
using tovo::UIPause;
using tovo::UIState;

// A run a few seconds in, the autoplay driver steering.
class PauseTest : public ::testing::Test {
 protected:
  // The reward is claimed before the song is chosen, because on a first launch it lies over the
  // menu. A failed ASSERT here makes gtest skip the test body, so the bodies can rely on a run in
  // progress.
  void SetUp() override {
    h.Launch();
    ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0));
    h.ClaimDailyReward();
    ASSERT_TRUE(h.PlaySong(FlowContent::kFirst));
    ASSERT_TRUE(h.RunUntilState(UIState::PLAY, 3.0)) << "the driver's first touch starts the run";
    h.RunFor(2.0);
    ASSERT_EQ(h.State(), UIState::PLAY) << h.Describe();
  }

  static tovo::SpectrumHelper& Music() { return *tovo::SpectrumHelper::instance; }
  static float BallZ() { return tovo::GameCore::Player()->transform()->localPosition().z; }
  static bool PanelUp() { return UIPause::instance->uiBase->gameObject()->activeInHierarchy(); }

  GameHarness h{GameHarness::Options{}};
};

class PauseKeyTest : public PauseTest, public ::testing::WithParamInterface<engine::Key> {};

TEST_P(PauseKeyTest, TheKeyFreezesTheRunAndTheSongAndAgainCountsTheRunBackIn) {
  h.PressKey(GetParam());
  ASSERT_EQ(h.State(), UIState::PAUSE);
  EXPECT_TRUE(PanelUp());
  // Taken once the pause has begun and compared exactly later, floating values included: a frozen
  // run may not drift by even one frame.
  const float z = BallZ();
  const int index = tovo::GameCore::Player()->currentIndex;
  const double songAt = Music().Current().time();
  h.RunFor(2.0);
  EXPECT_EQ(BallZ(), z);
  EXPECT_EQ(tovo::GameCore::Player()->currentIndex, index);
  EXPECT_EQ(Music().Current().time(), songAt);
  EXPECT_FALSE(Music().Current().isPlaying());

  // The second press does not resume at once: the panel goes, but the state stays PAUSE until the
  // count-in ends.
  h.PressKey(GetParam());
  EXPECT_FALSE(PanelUp());
  EXPECT_TRUE(UIPause::instance->countingIn());
  EXPECT_EQ(h.State(), UIState::PAUSE);  // still frozen through the count-in
  EXPECT_EQ(BallZ(), z);
  ASSERT_TRUE(h.RunUntilState(UIState::PLAY, 5.0));
  EXPECT_TRUE(Music().Current().isPlaying());
  EXPECT_EQ(engine::Time::timeScale(), 1.0f);
  h.RunFor(0.5);
  EXPECT_GT(BallZ(), z);
  EXPECT_GT(Music().Current().time(), songAt);
}

// Without the name function the cases would be numbered. Any key but Escape is named "P", so a
// third key needs a name of its own: gtest wants them unique.
INSTANTIATE_TEST_SUITE_P(Keys, PauseKeyTest, ::testing::Values(engine::Key::Escape, engine::Key::P),
                         [](const auto& info) { return info.param == engine::Key::Escape ? "Escape" : "P"; });

TEST_F(PauseTest, LosingTheWindowsFocusPausesAndOnlyAKeyResumes) {
  engine::Input::SetFocusLost();
  h.Tick();
  ASSERT_EQ(h.State(), UIState::PAUSE);
  // Losing focus while already paused must not act as the toggle that a key press is.
  engine::Input::SetFocusLost();
  h.RunFor(3.0);
  EXPECT_EQ(h.State(), UIState::PAUSE);
  EXPECT_TRUE(PanelUp());
}

TEST_F(PauseTest, AfterAPauseTheHopsAreOnTheMusicAgain) {
  auto* probe = h.engine().scene().Create("Probe")->AddComponent<tovo::LandingProbe>();
  probe->player = tovo::GameCore::Player();
  h.PressKey(engine::Key::Escape);
  h.RunFor(1.0);
  h.PressKey(engine::Key::Escape);
  ASSERT_TRUE(h.RunUntilState(UIState::PLAY, 5.0));
  probe->Clear();
  h.RunFor(4.0);
  const auto sync = probe->Summarize();
  // The lower bound on count keeps the 2 ms limit from passing on a run with hardly any landings.
  EXPECT_GE(sync.count, 4);
  EXPECT_LT(sync.maxMs, 2.0);
}

TEST_F(PauseTest, EscapeDuringTheCountInPausesAgain) {
  h.PressKey(engine::Key::Escape);
  h.PressKey(engine::Key::Escape);
  ASSERT_TRUE(UIPause::instance->countingIn());
  h.PressKey(engine::Key::Escape);
  EXPECT_FALSE(UIPause::instance->countingIn());
  EXPECT_TRUE(PanelUp());
  // Long enough to show that the cancelled count-in does not finish later and resume the run.
  h.RunFor(3.0);
  EXPECT_EQ(h.State(), UIState::PAUSE);
}

TEST_F(PauseTest, MenuLeavesTheRunForTheMenuWithTheSongStopped) {
  h.PressKey(engine::Key::Escape);
  ASSERT_TRUE(h.Tap(GameHarness::FindButton(UIPause::instance->gameObject(), "MenuButton")));
  EXPECT_EQ(h.State(), UIState::INIT);
  EXPECT_FALSE(Music().Current().isPlaying());
  EXPECT_EQ(engine::Time::timeScale(), 1.0f);
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0));
  EXPECT_FALSE(PanelUp());
}

TEST_F(PauseTest, RestartPlaysTheLevelAgainFromZero) {
  h.PressKey(engine::Key::Escape);
  // A score above 0 here gives the check for 0 after the restart its meaning.
  ASSERT_GT(UIManager::Score(), 0);
  ASSERT_TRUE(h.Tap(GameHarness::FindButton(UIPause::instance->gameObject(), "RestartButton")));
  EXPECT_EQ(h.State(), UIState::RESTART);
  ASSERT_TRUE(h.RunUntilState(UIState::PREPLAY, 5.0)) << h.Describe();
  EXPECT_EQ(UIManager::Score(), 0);
  EXPECT_EQ(tovo::GameCore::rebornIndex, 0);
  ASSERT_TRUE(h.RunUntilState(UIState::PLAY, 3.0)) << h.Describe();
  h.RunFor(1.0);
  EXPECT_GT(UIManager::Score(), 0);
}

TEST(PrePlayTest, EscapeBeforeTheFirstTouchGoesBackToTheMenu) {
  GameHarness h{GameHarness::Options{}};
  h.Launch();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0));
  h.ClaimDailyReward();
  ASSERT_TRUE(h.PlaySong(FlowContent::kFirst));
  // Pressed with no game time run in between, as the driver's own first touch would start the run.
  h.PressKey(engine::Key::Escape);
  EXPECT_EQ(h.State(), UIState::INIT);
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0));
  EXPECT_FALSE(tovo::GameCore::GameCamera()->activeSelf());
}

}  // namespace
}  // namespace flows
