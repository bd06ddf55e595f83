/*
 * Tests the advert source on its own, with neither engine nor screen. Time is fed in by hand:
 * stock loads after a delay, showing an advert uses it, and a rewarded one answers through its
 * callback when the countdown ends or the advert is closed. The settings use round numbers, and
 * the tests step to just before and just after each limit.
 */
#include "platform/ads/HouseAdProvider.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using engine::AdSettings;
using engine::HouseAdProvider;
using engine::RewardedOutcome;
using engine::RewardedResult;

void Advance(HouseAdProvider& p, double seconds) {
  // Adding 0.5 rounds to the nearest whole step, so a product a hair under a whole number does not
  // lose one: 0.9 s is 54 steps, 1.1 s is 66.
  for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) p.Update(1.0 / 60.0);
}

AdSettings Quick() {
  AdSettings s;
  s.loadDelaySeconds = 1.0;
  // A full fill rate takes chance out, which leaves the tests to depend on time alone.
  s.fillRate = 1.0;
  s.countdownSeconds = 5.0;
  s.interstitialCloseDelaySeconds = 2.0;
  return s;
}

TEST(HouseAdProviderTest, InventoryLoadsAfterTheDelay) {
  HouseAdProvider p(Quick());
  EXPECT_FALSE(p.IsRewardedReady());
  Advance(p, 0.9);
  EXPECT_FALSE(p.IsRewardedReady());
  Advance(p, 0.2);
  EXPECT_TRUE(p.IsRewardedReady());
  EXPECT_TRUE(p.IsInterstitialReady());
}

TEST(HouseAdProviderTest, FillRateDecidesHowOftenALoadFindsAnAdvert) {
  AdSettings none = Quick();
  none.fillRate = 0.0;
  HouseAdProvider empty(none);
  // Many times the one second load delay, so a single unlucky round cannot explain the empty
  // stock.
  Advance(empty, 30.0);
  EXPECT_FALSE(empty.IsRewardedReady());

  // With half the loads filled, a few load rounds find one (the stream is seeded).
  AdSettings half = Quick();
  half.fillRate = 0.5;
  HouseAdProvider some(half);
  Advance(some, 30.0);
  EXPECT_TRUE(some.IsRewardedReady());
}

TEST(HouseAdProviderTest, WatchedToTheEndCompletesClosedEarlyDoesNot) {
  HouseAdProvider p(Quick());
  Advance(p, 1.1);
  std::optional<RewardedResult> got;
  ASSERT_TRUE(p.ShowRewarded([&](RewardedResult r) { got = r; }));
  EXPECT_EQ(p.showing(), HouseAdProvider::Showing::Rewarded);
  EXPECT_FALSE(p.IsRewardedReady());
  EXPECT_FALSE(p.IsInterstitialReady()) << "nothing else shows over an advert";
  EXPECT_EQ(p.SecondsLeft(), 5);
  Advance(p, 4.5);
  // Half a second is left of five, and it shows as 1: the count rounds up, so it does not read 0
  // while the advert still runs.
  EXPECT_EQ(p.SecondsLeft(), 1);
  EXPECT_FALSE(got);
  // 4.5 + 0.6 = 5.1 s, past the end of the countdown.
  Advance(p, 0.6);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->outcome, RewardedOutcome::Completed);
  EXPECT_EQ(got->network, "house");
  EXPECT_EQ(p.showing(), HouseAdProvider::Showing::None);

  // The next one loads after it closed; closing early forfeits the reward.
  EXPECT_FALSE(p.IsRewardedReady());
  Advance(p, 1.1);
  got.reset();
  ASSERT_TRUE(p.ShowRewarded([&](RewardedResult r) { got = r; }));
  // One tenth of a second short of the end still pays nothing.
  Advance(p, 4.9);
  p.Close();
  // No update lies between Close and this check, so the callback has to run inside Close.
  ASSERT_TRUE(got);
  EXPECT_EQ(got->outcome, RewardedOutcome::Closed);
}

TEST(HouseAdProviderTest, InterstitialCloseButtonAppearsAfterTwoSeconds) {
  HouseAdProvider p(Quick());
  EXPECT_FALSE(p.ShowInterstitial()) << "nothing in stock yet";
  Advance(p, 1.1);
  ASSERT_TRUE(p.ShowInterstitial());
  // 1.9 s is short of the 2.0 s close delay, and the 0.2 s further down passes it.
  Advance(p, 1.9);
  EXPECT_FALSE(p.CloseVisible());
  p.Close();
  EXPECT_EQ(p.showing(), HouseAdProvider::Showing::Interstitial) << "a hidden button cannot be pressed";
  Advance(p, 0.2);
  EXPECT_TRUE(p.CloseVisible());
  Advance(p, 30.0);
  EXPECT_EQ(p.showing(), HouseAdProvider::Showing::Interstitial) << "it waits for the player";
  p.Close();
  EXPECT_EQ(p.showing(), HouseAdProvider::Showing::None);
}

TEST(HouseAdProviderTest, TheBackKeyClosesOnlyWhatItsCloseButtonWould) {
  HouseAdProvider p(Quick());
  EXPECT_FALSE(p.TryClose()) << "nothing is up";
  Advance(p, 1.1);
  ASSERT_TRUE(p.ShowInterstitial());
  Advance(p, 1.0);
  // False means nothing was closed, whether no advert is up or its button is still hidden. At 1.0
  // s it is hidden; after 1.1 s more it shows.
  EXPECT_FALSE(p.TryClose());
  EXPECT_TRUE(p.IsShowing());
  Advance(p, 1.1);
  EXPECT_TRUE(p.TryClose());
  EXPECT_FALSE(p.IsShowing());

  // A rewarded advert can be left at once, and pays nothing then.
  Advance(p, 1.1);
  std::optional<RewardedResult> result;
  ASSERT_TRUE(p.ShowRewarded([&](RewardedResult r) { result = r; }));
  Advance(p, 0.5);
  EXPECT_TRUE(p.TryClose());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->outcome, RewardedOutcome::Closed);
}

}  // namespace
