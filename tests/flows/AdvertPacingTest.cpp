// The advert rules as the whole game meets them: a player's first session, the daily
// reward, and a continue the player paid for.
#include <gtest/gtest.h>

#include <string>

#include "FlowContent.h"
#include "GameHarness.h"
#include "platform/ads/AdService.h"
#include "platform/ads/ScriptedAdProvider.h"
#include "ui/InterstitialPacing.h"
#include "ui/UIManager.h"

namespace flows {
namespace {

using engine::AdService;
using tovo::UIState;

std::string Refusal() {
  const char* why = AdService::InterstitialRefusal();
  return why ? why : "";
}

TEST(AdvertPacingTest, NoneInTheFirstSessionNorOverTheDailyReward) {
  GameHarness h;
  h.Launch();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0)) << h.Describe();
  ASSERT_TRUE(h.ads()->IsInterstitialReady());
  EXPECT_FALSE(AdService::IsInterstitialAdReady());
  EXPECT_EQ(Refusal(), "first session");

  // As in a later session: the daily reward, coming up by itself, stays uncovered.
  AdService::SetFirstSession(false);
  ASSERT_TRUE(h.RunUntil([] { return !AdService::IsInterstitialAdReady(); }, 0.1));
  EXPECT_EQ(Refusal(), "a screen that stays uncovered is up");
  ASSERT_GT(h.ClaimDailyReward(), 0);
  h.RunFor(1.0);
  EXPECT_TRUE(AdService::IsInterstitialAdReady()) << Refusal();

  h.Relaunch();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0)) << h.Describe();
  EXPECT_EQ(Refusal(), "") << "the second launch is no first session, and today's reward is claimed";
}

TEST(AdvertPacingTest, AContinuePaidWithCoinsDropsTheAdvertItsGameOverWasDue) {
  GameHarness h;
  h.Launch();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0)) << h.Describe();
  ASSERT_GE(h.ClaimDailyReward(), 10);
  AdService::SetFirstSession(false);
  // This game over is the one an interstitial is due at.
  tovo::InterstitialPacing::gameCount = 2;
  ASSERT_TRUE(h.PlaySong(FlowContent::kFirst)) << h.Describe();
  ASSERT_TRUE(h.StartRun()) << h.Describe();
  ASSERT_TRUE(h.Fall()) << h.Describe();
  EXPECT_TRUE(h.Logged("Game over: '" + h.Song(FlowContent::kFirst)->name + "' score " +
                       std::to_string(tovo::UIManager::Score())))
      << h.Describe();
  ASSERT_TRUE(h.TapGameOver("CoinButton")) << h.Describe();
  EXPECT_TRUE(h.Logged("Continue taken: coins"));
  ASSERT_TRUE(h.RunUntilState(UIState::PREPLAY, 4.0)) << h.Describe();
  h.RunFor(3.0);
  EXPECT_EQ(h.ads()->interstitialShows, 0) << h.Describe();
  EXPECT_TRUE(h.Logged("Interstitial skipped: the player just paid for a continue")) << h.Describe();
}

}  // namespace
}  // namespace flows
