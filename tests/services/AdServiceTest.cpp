/*
 * Drives the static AdService with a scripted provider and checks who hears of an advert's
 * outcome, when and how often. An outcome reported by the provider is kept pending until the
 * service's next look, which comes every two seconds of the time passed to Update; there the
 * request's own callback runs first, then the events' subscribers. Tests therefore show an advert,
 * end it through the provider, advance the time and compare the journal. Because the service's
 * state is static, the fixture resets it before and after each test.
 */
#include "platform/ads/AdService.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ads/ScriptedAdProvider.h"

namespace {

using engine::AdService;
using engine::RewardedOutcome;
using engine::ScriptedAdProvider;

// A subscriber that writes what reached it into a shared journal.
struct Listener {
  std::string name;
  // Not owned; the fixture's journal outlives the listeners, which are locals of the tests.
  std::vector<std::string>* journal;
  void Completed(const std::string& network, const std::string& location) {
    journal->push_back(name + ":completed:" + network + "/" + location);
  }
  void Closed() { journal->push_back(name + ":closed"); }
  // The events keep this object's address, so a listener must stay where it is until it
  // unsubscribes or the service is reset.
  void Subscribe() {
    AdService::RewardedAdCompleted.Subscribe(this, &Listener::Completed);
    AdService::RewardedAdClosed.Subscribe(this, &Listener::Closed);
  }
  void Unsubscribe() {
    AdService::RewardedAdCompleted.Unsubscribe(this, &Listener::Completed);
    AdService::RewardedAdClosed.Unsubscribe(this, &Listener::Closed);
  }
};

// Shares one provider between the test, which scripts it, and the service, which shows adverts
// through it. Each test gets a fresh provider and an empty journal.
class AdServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AdService::Reset();
    provider = std::make_shared<ScriptedAdProvider>();
    AdService::SetProvider(provider);
  }
  void TearDown() override { AdService::Reset(); }
  // Real time in frames of 1/60 s.
  static void Advance(double seconds) {
    // Adding 0.5 rounds to the nearest frame, so a product just below a whole number does not lose
    // one: 1.4 s is 84 frames.
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) AdService::Update(1.0 / 60.0);
  }

  std::shared_ptr<ScriptedAdProvider> provider;
  std::vector<std::string> journal;
};

TEST_F(AdServiceTest, OutcomeReachesEverySubscriberInOrderAtTheNextLook) {
  Listener a{"a", &journal}, b{"b", &journal}, c{"c", &journal};
  a.Subscribe();
  b.Subscribe();
  c.Subscribe();
  provider->network = "house";
  provider->location = "menu";

  // Puts the show out of step with the looks: 0.5 s here and 1.4 s below make 1.9 s, still short
  // of the look at 2.0 s.
  Advance(0.5);
  ASSERT_TRUE(AdService::IsRewardedAdReady());
  AdService::ShowRewardedAd();
  EXPECT_TRUE(AdService::IsRewardedAdShowing());
  EXPECT_FALSE(AdService::IsRewardedAdReady()) << "one rewarded advert at a time";
  provider->Complete();
  EXPECT_TRUE(journal.empty()) << "outcomes wait for the look";
  Advance(1.4);
  EXPECT_TRUE(journal.empty());
  Advance(0.2);  // the look at 2.0 s
  EXPECT_EQ(journal, (std::vector<std::string>{"a:completed:house/menu", "b:completed:house/menu",
                                               "c:completed:house/menu"}));

  journal.clear();
  // Removing the middle subscriber must leave the others in their order.
  b.Unsubscribe();
  AdService::ShowRewardedAd();
  provider->Close();
  Advance(2.0);
  EXPECT_EQ(journal, (std::vector<std::string>{"a:closed", "c:closed"}));
  a.Unsubscribe();
  c.Unsubscribe();
}

TEST_F(AdServiceTest, HoldKeepsOutcomesUntilTheFirstLookAfterItEnds) {
  Listener a{"a", &journal};
  a.Subscribe();
  bool playing = true;
  // The predicate reads the local by reference, so changing playing later is enough to end the
  // hold.
  AdService::SetHoldPredicate([&] { return playing; });

  AdService::ShowRewardedAd();
  provider->Complete();
  Advance(10.0);
  EXPECT_TRUE(journal.empty());
  // Several looks have passed by now, and none has dropped or duplicated the outcome.
  EXPECT_EQ(AdService::PendingOutcomes(), 1);

  playing = false;  // at 10.0 s, just after a look
  // Reaches 11.9 s; the next look is at 12.0 s, so ending the hold does not itself hand anything
  // out.
  Advance(1.9);
  EXPECT_TRUE(journal.empty()) << "released only by a look";
  Advance(0.1);
  EXPECT_EQ(journal, std::vector<std::string>{"a:completed:scripted/test"});
  a.Unsubscribe();
}

TEST_F(AdServiceTest, AdvertThatFailsToShowRaisesNeitherEvent) {
  Listener a{"a", &journal};
  a.Subscribe();
  provider->failNextShow = true;
  AdService::ShowRewardedAd();
  EXPECT_EQ(provider->failedShows, 1);
  EXPECT_FALSE(AdService::IsRewardedAdShowing());
  // Long enough for several looks, so a late event would be caught too.
  Advance(6.0);
  EXPECT_TRUE(journal.empty());

  // Not ready: nothing is shown at all.
  provider->rewardedReady = false;
  AdService::ShowRewardedAd();
  // Still zero after both attempts: the provider counts the failed one under failedShows only.
  EXPECT_EQ(provider->rewardedShows, 0);
  Advance(2.0);
  EXPECT_TRUE(journal.empty());
  a.Unsubscribe();
}

TEST_F(AdServiceTest, EachShownAdvertGivesExactlyOneOutcome) {
  Listener a{"a", &journal};
  a.Subscribe();
  // With an automatic outcome the advert ends within the show call, so no Complete or Close is
  // needed.
  provider->autoOutcome = RewardedOutcome::Completed;
  AdService::ShowRewardedAd();
  AdService::ShowRewardedAd();  // the first has already ended, so this is a second advert
  Advance(2.0);
  // Both outcomes were pending together and are handed out at the same look.
  EXPECT_EQ(journal.size(), 2u);

  // A provider that reports twice for one advert pays once.
  journal.clear();
  // Back to outcomes given by hand, before the provider is replaced altogether.
  provider->autoOutcome.reset();
  struct Twice : engine::AdProvider {
    bool IsRewardedReady() const override { return true; }
    // Reports both outcomes before it has even returned true; the first, Completed, is the one
    // that counts and the later Closed is ignored.
    bool ShowRewarded(RewardedDone done) override {
      done({RewardedOutcome::Completed, "n", "l"});
      done({RewardedOutcome::Closed, "n", "l"});
      return true;
    }
    bool IsInterstitialReady() const override { return false; }
    bool ShowInterstitial() override { return false; }
  };
  AdService::SetProvider(std::make_shared<Twice>());
  AdService::ShowRewardedAd();
  Advance(2.0);
  EXPECT_EQ(journal, std::vector<std::string>{"a:completed:n/l"});
  a.Unsubscribe();
}

TEST_F(AdServiceTest, HandlerMayStartTheNextAdvert) {
  int completions = 0;
  // A lambda has no address to unsubscribe by, so it is registered under the fixture as its owner.
  // It refers to a local counter and must be removed before the test ends.
  AdService::RewardedAdCompleted.Subscribe(
      [&](const std::string&, const std::string&) {
        ++completions;
        // Only the first completion asks for another advert; otherwise each look would start one
        // more.
        if (completions == 1) AdService::ShowRewardedAd();
      },
      this);
  provider->autoOutcome = RewardedOutcome::Completed;
  AdService::ShowRewardedAd();
  Advance(2.0);
  // Two adverts have been shown but only one completion delivered: the second ended at once, yet
  // its outcome waits for the following look instead of joining the round in progress.
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(provider->rewardedShows, 2);
  Advance(2.0);
  EXPECT_EQ(completions, 2);
  AdService::RewardedAdCompleted.UnsubscribeAll(this);
}

TEST_F(AdServiceTest, NoAdsAnswersFalseToEveryReadinessQuestion) {
  engine::AdSettings settings;
  settings.disabled = true;
  AdService::Configure(settings);
  EXPECT_FALSE(AdService::IsRewardedAdReady());
  EXPECT_FALSE(AdService::IsInterstitialAdReady());
  AdService::ShowRewardedAd();
  AdService::ShowInterstitialAd();
  // The sum is zero only if neither kind reached the provider.
  EXPECT_EQ(provider->rewardedShows + provider->interstitialShows, 0);

  // Default settings bring adverts back with the same provider, which need not be set again.
  AdService::Configure({});
  EXPECT_TRUE(AdService::IsInterstitialAdReady());
  AdService::ShowInterstitialAd();
  EXPECT_EQ(provider->interstitialShows, 1);

  AdService::SetProvider(nullptr);
  EXPECT_FALSE(AdService::IsRewardedAdReady());
  AdService::ShowRewardedAd();  // no provider: nothing happens, nothing breaks
}

TEST_F(AdServiceTest, ResetLeavesEventsHoldingOnlyTheirEmptyHandler) {
  Listener a{"a", &journal};
  a.Subscribe();
  AdService::Reset();
  // The one remaining handler is the event's own empty one, so raising an event with no
  // subscribers is harmless. The listener is already gone and needs no Unsubscribe.
  EXPECT_EQ(AdService::RewardedAdCompleted.Count(), 1);
  EXPECT_EQ(AdService::RewardedAdClosed.Count(), 1);
  AdService::RewardedAdClosed.Raise();
  EXPECT_TRUE(journal.empty());
}

}  // namespace

namespace {

TEST_F(AdServiceTest, EachRequestsOutcomeGoesToItsOwnCallbackBeforeTheEvents) {
  Listener watcher{"watcher", &journal};
  watcher.Subscribe();
  // The name is captured by value because the callback runs at a later look, after ask has
  // returned.
  auto ask = [&](const std::string& who) {
    return AdService::ShowRewardedAd([this, who](const engine::RewardedResult& r) {
      journal.push_back(who + (r.outcome == RewardedOutcome::Completed ? ":mine-completed" : ":mine-closed"));
    });
  };
  const uint64_t first = ask("menu");
  // Zero is the answer for a request that was not shown, so a real request must have another
  // number.
  ASSERT_NE(first, 0u);
  provider->Close();
  Advance(2.0);
  const uint64_t second = ask("coins");
  EXPECT_NE(second, first);
  provider->Complete();
  Advance(2.0);
  EXPECT_EQ(journal, (std::vector<std::string>{"menu:mine-closed", "watcher:closed", "coins:mine-completed",
                                               "watcher:completed:scripted/test"}));

  // A request whose asker went away: only the events hear of it.
  journal.clear();
  const uint64_t third = ask("gifts");
  provider->Complete();
  // The outcome is already pending here, and forgetting the request still silences its callback.
  AdService::Forget(third);
  Advance(2.0);
  EXPECT_EQ(journal, std::vector<std::string>{"watcher:completed:scripted/test"});

  // One that cannot be shown answers nobody, now or later.
  journal.clear();
  provider->failNextShow = true;
  EXPECT_EQ(ask("gameover"), 0u);
  provider->rewardedReady = false;
  EXPECT_EQ(ask("gameover"), 0u);
  Advance(6.0);
  EXPECT_TRUE(journal.empty());
  watcher.Unsubscribe();
}

TEST_F(AdServiceTest, AnAdvertOfEitherKindCoversTheScreenUntilItCloses) {
  engine::AdSettings back_to_back;
  // No time passes between the rewarded advert and the interstitial below, so the gaps are set to
  // zero.
  back_to_back.interstitialGaps = {0, 0};
  AdService::Configure(back_to_back);
  EXPECT_FALSE(AdService::IsAdvertShowing());
  AdService::ShowRewardedAd();
  EXPECT_TRUE(AdService::IsAdvertShowing());
  provider->Complete();
  EXPECT_FALSE(AdService::IsAdvertShowing()) << "closed, though its outcome is not handed out yet";
  // Keeps the interstitial open until CloseInterstitial, so that the state in between can be seen.
  provider->interstitialStays = true;
  AdService::ShowInterstitialAd();
  EXPECT_TRUE(AdService::IsAdvertShowing());
  provider->CloseInterstitial();
  EXPECT_FALSE(AdService::IsAdvertShowing());
  // Reaches a look, so the rewarded advert's outcome is not left pending.
  Advance(2.0);
}

}  // namespace
