/*
 * Checks when an interstitial may be shown, at two levels. The table test hands made-up facts
 * straight to InterstitialRefusal and looks at whether it gives a reason. The fixture runs the
 * static AdService over a scripted provider and moves its clock by hand, so gaps of minutes pass
 * without real waiting.
 */
#include "platform/ads/InterstitialRules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/ads/AdService.h"
#include "platform/ads/ScriptedAdProvider.h"

namespace {

using engine::AdService;
using engine::InterstitialFacts;

struct RuleCase {
  const char* name;
  InterstitialFacts facts;
  bool allowed;
};

InterstitialFacts Facts(double sinceAny, double sinceInterstitial) {
  InterstitialFacts f;
  f.sinceAnyAdvert = sinceAny;
  f.sinceInterstitial = sinceInterstitial;
  return f;
}

// Takes the facts by value, so the caller's set stays as it was and each table row differs from
// the calm one by a single flag.
InterstitialFacts With(InterstitialFacts f, bool InterstitialFacts::*flag) {
  f.*flag = true;
  return f;
}

TEST(InterstitialRulesTest, ForbidWhatTheGameForbids) {
  const InterstitialFacts calm = Facts(600, 600);
  // The times bracket both limits. For any advert 119.9 s is refused and 120 s allowed, so the
  // limit itself is enough; for interstitials 180 s is refused and 240 s allowed.
  const RuleCase cases[] = {
      {"calm moment", calm, true},
      {"never advertised", InterstitialFacts{}, true},
      {"first session", With(calm, &InterstitialFacts::firstSession), false},
      {"over the daily reward", With(calm, &InterstitialFacts::protectedScreen), false},
      {"after a taken continue", With(calm, &InterstitialFacts::continueTaken), false},
      {"after a finished song", With(calm, &InterstitialFacts::songCompleted), false},
      {"rewarded advert 30 s ago", Facts(30, 600), false},
      {"rewarded advert just under 2 min ago", Facts(119.9, 600), false},
      {"any advert 2 min ago", Facts(120, 600), true},
      {"interstitial 3 min ago", Facts(180, 180), false},
      {"interstitial 4 min ago", Facts(240, 240), true},
  };
  for (const RuleCase& c : cases) {
    const char* why = engine::InterstitialRefusal({}, c.facts);
    // The reason is null when the show is allowed, and a std::string must not be built from null,
    // hence the check.
    EXPECT_EQ(why == nullptr, c.allowed) << c.name << (why ? std::string(": refused, ") + why : ": allowed");
  }
}

class InterstitialReadinessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AdService::Reset();
    provider = std::make_shared<engine::ScriptedAdProvider>();
    AdService::SetProvider(provider);
  }
  void TearDown() override { AdService::Reset(); }
  // Steps the service in tenths of a second, so 30 s is 300 updates. Adding 0.5 before the cut to
  // int rounds to the nearest step, so a product just under a whole number loses none.
  static void Advance(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 10 + 0.5); ++i) AdService::Update(0.1);
  }
  std::shared_ptr<engine::ScriptedAdProvider> provider;
};

TEST_F(InterstitialReadinessTest, GapsCountFromWhenAnAdvertLeftTheScreen) {
  ASSERT_TRUE(AdService::IsInterstitialAdReady());
  ASSERT_NE(AdService::ShowRewardedAd(), 0u);
  Advance(30);  // a long advert: the gap starts at its end
  provider->Complete();
  Advance(100);
  EXPECT_FALSE(AdService::IsInterstitialAdReady()) << "100 s after a rewarded advert";
  // Makes 121 s since the advert ended. The extra second keeps rounding in the summed tenths from
  // deciding the result.
  Advance(21);
  ASSERT_TRUE(AdService::IsInterstitialAdReady()) << "2 min after it";

  AdService::ShowInterstitialAd();
  ASSERT_EQ(provider->interstitialShows, 1);
  Advance(5);
  provider->CloseInterstitial();
  // 200 s is past the 120 s gap after any advert but short of the 240 s between interstitials, so
  // only the second rule can refuse here. The 41 s further down bring it to 241.
  Advance(200);
  EXPECT_FALSE(AdService::IsInterstitialAdReady()) << "within 4 min of the last interstitial";
  AdService::ShowInterstitialAd();
  EXPECT_EQ(provider->interstitialShows, 1) << "a refused show shows nothing";
  Advance(41);
  EXPECT_TRUE(AdService::IsInterstitialAdReady());
}

TEST_F(InterstitialReadinessTest, MomentsOfPlayTheGameReports) {
  AdService::SetFirstSession(true);
  EXPECT_FALSE(AdService::IsInterstitialAdReady());
  AdService::SetFirstSession(false);

  bool dailyUp = true;
  // The service is given a question to ask, not a value: changing dailyUp alone changes the next
  // answer.
  AdService::SetProtectedScreen([&dailyUp] { return dailyUp; });
  EXPECT_FALSE(AdService::IsInterstitialAdReady());
  dailyUp = false;
  EXPECT_TRUE(AdService::IsInterstitialAdReady());

  // A taken continue blocks interstitials until the next game over is reported. The argument of
  // NoteGameOver says whether the song was finished, and true blocks in the same way until a later
  // false.
  AdService::NoteContinueTaken();
  EXPECT_FALSE(AdService::IsInterstitialAdReady()) << "the continue's own game over";
  AdService::NoteGameOver(false);
  EXPECT_TRUE(AdService::IsInterstitialAdReady()) << "the next game over is free again";
  AdService::NoteGameOver(true);
  EXPECT_FALSE(AdService::IsInterstitialAdReady()) << "right after a finished song";
  AdService::NoteGameOver(false);
  EXPECT_TRUE(AdService::IsInterstitialAdReady());
}

}  // namespace
