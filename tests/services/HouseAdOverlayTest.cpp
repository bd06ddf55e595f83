/*
 * Drives the advert overlay through a running engine: taps and engine time go in, and visibility,
 * texts, bar fill and reward callbacks come out. The fixture lays a stretched button under the
 * overlay, so its click count tells whether a touch got through. AdService is static state shared
 * by the tests, so it is reset before and after each one and configured before house adverts are
 * switched on.
 */
#include "platform/ads/HouseAdOverlay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ads/AdService.h"
#include "platform/ads/AdServiceDriver.h"
#include "platform/ads/HouseAdProvider.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UICanvas.h"
#include "platform/ui/UIImage.h"

namespace {

using engine::AdService;

class HouseAdOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AdService::Reset();
    engine::AdSettings s;
    s.loadDelaySeconds = 0.5;
    s.countdownSeconds = 5.0;
    // The overlay, not the pacing, is under test: adverts may follow each other at once.
    s.interstitialGaps = {0, 0};
    AdService::Configure(s);
    AdService::UseHouseAdverts();
    // Both outcomes go into one list in order of arrival, so comparing the whole list also catches
    // a doubled or an unexpected outcome.
    AdService::RewardedAdCompleted.Subscribe(
        [this](const std::string&, const std::string&) { outcomes.push_back("completed"); }, this);
    AdService::RewardedAdClosed.Subscribe([this] { outcomes.push_back("closed"); }, this);

    engine_.scene().Create("EventSystem")->AddComponent<engine::EventSystem>();
    engine_.scene().Create("Ads")->AddComponent<engine::AdServiceDriver>();
    // A screen below with a button over all of it.
    engine::RectTransform* menu = engine::RectTransform::Create("Menu");
    menu->gameObject()->AddComponent<engine::UICanvas>();
    engine::RectTransform* big = engine::RectTransform::Create("Big", menu);
    big->Stretch();
    big->gameObject()->AddComponent<engine::Button>()->onClick.Subscribe([this] { ++menuClicks; });
    overlay = engine_.scene().Create("HouseAdOverlay")->AddComponent<engine::HouseAdOverlay>();
    // Longer than the 0.5 s load delay, so an advert is ready when the test body starts.
    engine_.RunFor(1.0);
  }
  void TearDown() override { AdService::Reset(); }

  // Queues press and release together and then runs one frame, so a tap also moves engine time on
  // by a tick.
  void Tap(engine::Vector2 at) {
    engine::Input::PushPointer({engine::PointerPhase::Down, at});
    engine::Input::PushPointer({engine::PointerPhase::Up, at});
    engine_.Tick();
  }
  // Asks the button for its place at each call instead of using a fixed coordinate, so a changed
  // layout does not break the tests.
  engine::Vector2 ClosePoint() const { return overlay->closeButton()->rectTransform()->GetScreenPoint(); }

  engine::Engine engine_;
  engine::HouseAdOverlay* overlay = nullptr;
  int menuClicks = 0;
  std::vector<std::string> outcomes;
};

TEST_F(HouseAdOverlayTest, TheAdvertTakesEveryTouchUntilItCloses) {
  // Proves that this point hits the button. Without it, an unchanged count under the advert would
  // prove nothing.
  Tap({360, 640});
  EXPECT_EQ(menuClicks, 1) << "the screen below works while no advert is up";
  EXPECT_FALSE(overlay->canvasObject()->activeSelf());

  ASSERT_TRUE(AdService::IsRewardedAdReady());
  AdService::ShowRewardedAd();
  engine_.Tick();
  EXPECT_TRUE(overlay->canvasObject()->activeSelf());
  EXPECT_EQ(overlay->countdownText()->text(), "Reward in 5 s");
  EXPECT_FALSE(overlay->headlineText()->text().empty());
  Tap({360, 640});
  // A second point far from the first: the advert has to block the whole screen, not just its own
  // middle.
  Tap({20, 20});
  EXPECT_EQ(menuClicks, 1) << "no touch reaches the screen below";

  // One second into a countdown of five, so the close comes well before the reward is due.
  engine_.RunFor(1.0);
  Tap(ClosePoint());
  EXPECT_FALSE(overlay->canvasObject()->activeSelf());
  EXPECT_FALSE(AdService::IsRewardedAdShowing());
  engine_.RunFor(2.1);
  EXPECT_EQ(outcomes, std::vector<std::string>{"closed"}) << "closed before the end";
  engine_.Tick();
  Tap({360, 640});
  EXPECT_EQ(menuClicks, 2);
}

TEST_F(HouseAdOverlayTest, WatchedToTheEndPaysAndInterstitialsWaitForTheirCloseButton) {
  AdService::ShowRewardedAd();
  // The 5 s countdown plus a small margin for the length of a frame.
  engine_.RunFor(5.2);
  EXPECT_FALSE(overlay->canvasObject()->activeSelf()) << "it closes itself at the end";
  engine_.RunFor(2.1);
  EXPECT_EQ(outcomes, std::vector<std::string>{"completed"});

  engine_.RunFor(1.0);
  ASSERT_TRUE(AdService::IsInterstitialAdReady());
  AdService::ShowInterstitialAd();
  engine_.Tick();
  EXPECT_TRUE(overlay->canvasObject()->activeSelf());
  EXPECT_FALSE(overlay->closeButton()->gameObject()->activeSelf());
  // Just past the two seconds for which an interstitial holds back its close button.
  engine_.RunFor(2.1);
  ASSERT_TRUE(overlay->closeButton()->gameObject()->activeSelf());
  Tap(ClosePoint());
  engine_.Tick();
  EXPECT_FALSE(overlay->canvasObject()->activeSelf());
  // The tap on the close button must not also click the menu button lying under it.
  EXPECT_EQ(menuClicks, 0);
  EXPECT_EQ(outcomes.size(), 1u) << "an interstitial has no outcome";
}

// The bar under the card is never an empty track: it fills toward the reward or the
// close button, and goes when nothing is left to wait for.
TEST_F(HouseAdOverlayTest, TheProgressBarFillsTowardWhatThePlayerWaitsFor) {
  struct Sample {
    double at;  // seconds after the advert came up
    bool shown;
    float fill;
  };
  struct Case {
    const char* name;
    bool rewarded;
    std::vector<Sample> samples;
  };
  // The expected fill is elapsed time over the whole wait: 2.5 of 5 s gives 0.5, and 1.5 of 2 s
  // gives 0.75. At 2.5 s the interstitial's wait is over, so the track is hidden and that row's
  // fill is not compared.
  const Case cases[] = {
      {"rewarded: five seconds to the reward", true, {{0.5, true, 0.1f}, {2.5, true, 0.5f}, {4.5, true, 0.9f}}},
      {"interstitial: two seconds to its close button",
       false,
       {{0.5, true, 0.25f}, {1.5, true, 0.75f}, {2.5, false, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine_.RunFor(1.0);  // the next advert loads
    if (c.rewarded) {
      ASSERT_NE(AdService::ShowRewardedAd(), 0u);
    } else {
      ASSERT_TRUE(AdService::IsInterstitialAdReady());
      AdService::ShowInterstitialAd();
    }
    double now = 0;
    for (const Sample& s : c.samples) {
      // Sample times count from the start of the advert while RunFor takes a duration, so only the
      // difference is run: 0.5 s, then 2.0 s to reach 2.5. Samples must therefore be in rising
      // order.
      engine_.RunFor(s.at - now);
      now = s.at;
      EXPECT_EQ(overlay->progressTrack()->activeInHierarchy(), s.shown) << "at " << s.at << " s";
      if (s.shown) {
        EXPECT_NEAR(overlay->progressBar()->fillAmount(), s.fill, 0.03f) << "at " << s.at << " s";
      }
    }
    // The cases share one engine, so the advert is ended here to let the next case start with none
    // showing.
    AdService::CloseShowingAdvert();
    engine_.Tick();
  }
}

}  // namespace
