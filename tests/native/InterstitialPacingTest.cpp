/*
 * Checks when an interstitial advert follows a game over. Tests raise the static screen-state
 * event, the pacing component counts the games and waits out its delay, and the request goes
 * through AdService to a scripted provider whose counter shows whether an advert came. AdService
 * and the game count are static, so the fixture resets them before the component is created and
 * lets it run one frame before any event is raised.
 */
#include "ui/InterstitialPacing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/ads/AdService.h"
#include "platform/ads/ScriptedAdProvider.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "gameplay/PlayerManager.h"
#include "support/LogCapture.h"
#include "ui/UIManager.h"

namespace {

using engine::AdService;
using tovo::InterstitialPacing;
using tovo::UIManager;
using tovo::UIState;

class InterstitialPacingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AdService::Reset();
    provider = std::make_shared<engine::ScriptedAdProvider>();
    AdService::SetProvider(provider);
    // The service's gaps in time have tests of their own; here adverts may follow at once.
    engine::AdSettings settings;
    settings.interstitialGaps = {0, 0};
    AdService::Configure(settings);
    InterstitialPacing::gameCount = 0;
    pacing = engine_.scene().Create("AdPacing")->AddComponent<InterstitialPacing>();
    engine_.Tick();  // its first frame: subscribed from here on
  }
  void TearDown() override { AdService::Reset(); }
  // The new state comes first, the previous one second. Only a GAMEOVER in first place counts as a
  // finished game.
  static void GameOver() { UIManager::UIStateChanged.Raise(UIState::GAMEOVER, UIState::PLAY); }

  engine::Engine engine_;
  std::shared_ptr<engine::ScriptedAdProvider> provider;
  InterstitialPacing* pacing = nullptr;
};

TEST_F(InterstitialPacingTest, EachGameOverShowsOneAfterTheDelay) {
  GameOver();
  // With the default settings one game is enough, so the count is back at 0 as soon as the advert
  // is due, before it shows.
  EXPECT_EQ(InterstitialPacing::gameCount, 0) << "reached and started counting again";
  // 1.9 s and then 2.1 s in total lie on either side of the 2 s delay.
  engine_.RunFor(1.9);
  EXPECT_EQ(provider->interstitialShows, 0);
  engine_.RunFor(0.2);
  EXPECT_EQ(provider->interstitialShows, 1);
}

TEST_F(InterstitialPacingTest, CountsOnlyGamesOverAndWaitsForTheConfiguredNumber) {
  pacing->gamesPerInterstitial = 3;
  pacing->showInterstitialDelay = 0;
  // GAMEOVER is passed as the previous state here, which shows that leaving the game-over screen
  // is not counted.
  for (UIState s : {UIState::IDLE, UIState::LOADINGGAME, UIState::PREPLAY, UIState::PLAY, UIState::REBORN,
                    UIState::RESTART, UIState::INIT}) {
    UIManager::UIStateChanged.Raise(s, UIState::GAMEOVER);
  }
  EXPECT_EQ(InterstitialPacing::gameCount, 0);
  GameOver();
  GameOver();
  EXPECT_EQ(provider->interstitialShows, 0);
  EXPECT_EQ(InterstitialPacing::gameCount, 2);

  // Not ready at the third: the count keeps growing until one is.
  provider->interstitialReady = false;
  GameOver();
  EXPECT_EQ(InterstitialPacing::gameCount, 3);
  provider->interstitialReady = true;
  // The fourth game brings the count to 4, above the required 3, so the test for "due" must be "at
  // least" and not "equal". Showing the advert sets the count back to 0.
  GameOver();
  EXPECT_EQ(provider->interstitialShows, 1) << "no wait with a delay of 0";
  EXPECT_EQ(InterstitialPacing::gameCount, 0);
}

TEST_F(InterstitialPacingTest, SwitchedOffNothingIsCounted) {
  pacing->showInterstitialAd = false;
  GameOver();
  GameOver();
  engine_.RunFor(3.0);
  EXPECT_EQ(InterstitialPacing::gameCount, 0);
  EXPECT_EQ(provider->interstitialShows, 0);
}

TEST_F(InterstitialPacingTest, NeverCoversTheContinueOfferOrAnotherAdvert) {
  struct Case {
    const char* name;
    double offerEndsAt;    // seconds after the game over
    double rewardedUntil;  // a rewarded advert is up until then (0: none)
    double shownAt;        // when the interstitial comes
  };
  // The advert comes at the latest of three times: the 2 s delay, the end of the offer and the end
  // of the rewarded advert. For the third case that is the latest of 2, 4.5 and 9.5; for the short
  // offer the delay decides.
  const Case cases[] = {
      {"no offer", 0, 0, 2.0},
      {"offer runs out", 5.0, 0, 5.0},
      {"offer taken by an advert", 4.5, 9.5, 9.5},
      {"short offer", 1.0, 0, 2.0},
  };
  bool offer = false;
  pacing->offerOpen = [&] { return offer; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    provider->interstitialShows = 0;
    offer = c.offerEndsAt > 0;
    GameOver();
    double t = 0, shownAt = -1;
    bool rewardedUp = false;
    while (t < 12) {
      engine_.RunFor(0.05);
      t += 0.05;
      // Adding 0.05 many times can end a hair below the intended time, hence the small margin.
      if (c.offerEndsAt > 0 && t >= c.offerEndsAt - 1e-6) offer = false;
      // The rewarded advert starts in the same step that closes the offer. No frame runs between
      // the two, so the interstitial has no gap to slip into.
      if (c.rewardedUntil > 0 && !rewardedUp && t >= c.offerEndsAt - 1e-6 && t < c.rewardedUntil) {
        AdService::ShowRewardedAd();
        rewardedUp = true;
      }
      if (rewardedUp && t >= c.rewardedUntil - 1e-6) {
        provider->Complete();
        rewardedUp = false;
      }
      if (shownAt < 0 && provider->interstitialShows > 0) shownAt = t;
    }
    EXPECT_EQ(provider->interstitialShows, 1);
    // Allows two steps of 0.05 s and a little rounding.
    EXPECT_NEAR(shownAt, c.shownAt, 0.11);
  }
}

// What the player did at a due game over decides whether its advert still comes.
TEST_F(InterstitialPacingTest, ADueAdvertIsDroppedAfterAContinueOrAFinishedSong) {
  struct Case {
    const char* name;
    bool completed;       // the run finished the song
    bool continueTaken;   // the player continued from the offer
    bool shown;
  };
  const Case cases[] = {
    {"plain fall", false, false, true},
    {"continue taken", false, true, false},
    {"finished song", true, false, false},
  };
  bool offer = false;
  pacing->offerOpen = [&] { return offer; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::LogCapture log;
    provider->interstitialShows = 0;
    offer = !c.completed;
    // Raised before the state change, so the pacing already knows how the run ended when the game
    // over arrives. A finished song gets no continue offer.
    tovo::PlayerManager::OnPlayerDead.Raise(c.completed);
    GameOver();
    EXPECT_TRUE(log.Contains("Game over: ''"));
    // Longer than the 2 s delay: for the first two cases the advert is now due and only the open
    // offer holds it back.
    engine_.RunFor(3.0);
    // Has to come before the offer closes, or the waiting advert would show in the next frame.
    if (c.continueTaken) AdService::NoteContinueTaken();
    offer = false;
    engine_.RunFor(1.0);
    EXPECT_EQ(provider->interstitialShows, c.shown ? 1 : 0);
    EXPECT_EQ(log.Contains("Interstitial skipped"), !c.shown);
    // Takes down a shown advert so that the next case starts with none up.
    provider->CloseInterstitial();
  }
}

TEST_F(InterstitialPacingTest, OutcomesWaitWhileARunIsInProgress) {
  // The screen-flow controller's state is set directly: its own reactions are not under test.
  auto* ui = engine_.scene().Create("UIManager")->AddComponent<UIManager>();
  UIManager::UIStateChanged.Unsubscribe(ui, &UIManager::UIManager_UIStateChanged);
  ui->state = UIState::PLAY;
  int completed = 0;
  AdService::RewardedAdCompleted.Subscribe([&](const std::string&, const std::string&) { ++completed; }, this);
  provider->autoOutcome = engine::RewardedOutcome::Completed;
  AdService::ShowRewardedAd();
  // Ten seconds of updates give the scripted advert time to finish, yet its outcome is held back
  // while the state is PLAY. Once the state is GAMEOVER, two more seconds deliver it, exactly
  // once.
  for (int i = 0; i < 600; ++i) AdService::Update(1.0 / 60);
  EXPECT_EQ(completed, 0);
  ui->state = UIState::GAMEOVER;
  for (int i = 0; i < 120; ++i) AdService::Update(1.0 / 60);
  EXPECT_EQ(completed, 1);
}

}  // namespace
