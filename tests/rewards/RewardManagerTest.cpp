/*
 * Tests the free-coins button, which shows once a rewarded advert is ready and pays one step of a
 * rising table for each advert watched. Launch reads the stored step; a tap sets
 * IsRewardBtnClicked and hides the button; the delivered outcome then pays or only clears the
 * flag. The flag tells the button's own adverts from those of other screens, which reach it too.
 * Step and time are stored, and a launch on another day of the week starts the table over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreenFixture.h"
#include "data/StoredDate.h"
#include "platform/engine/Time.h"
#include "platform/ui/Text.h"
#include "rewards/RewardManager.h"
#include "ui/UIMainHeaderView.h"
#include "ui/UIWorld.h"

namespace screentest {
namespace {

using tovo::RewardManager;
using tovo::UIState;

class RewardManagerTest : public ScreenFixture {
 protected:
  // The button as the scene makes it; its first frame reads the stored step.
  void Launch() {
    reward = RewardManager::Build(root);
    engine.Tick();
  }
  bool ButtonShown() const { return reward->rewardBtn->activeSelf(); }
  std::string Label() const { return reward->rewardTxt->text(); }
  // The anchor is a world position, so the button is compared in world units as well.
  float WorldY() const { return tovo::UIWorld::PositionOf(engine::RectTransform::Of(reward->gameObject())).y; }

  // Until the first readiness answer shows the button.
  void WaitUntilShown() {
    // Gives up after 600 frames, ten seconds. A failed ASSERT leaves only this helper, and the
    // calling test goes on.
    for (int i = 0; i < 600 && !ButtonShown(); ++i) Run(1.0 / 60.0);
    ASSERT_TRUE(ButtonShown());
  }
  // Tap, watch to the end, hand out the outcome; returns the coins paid.
  int WatchOne() {
    // Returns the difference, so coins held before don't matter. The handler is called directly,
    // which works while the button is still hidden.
    const int before = User().money;
    reward->BtnReward_OnClick();
    ads->Complete();
    DeliverAdverts();
    return User().money - before;
  }

  RewardManager* reward = nullptr;
};

TEST_F(RewardManagerTest, FirstLaunchWaitsForAReadinessAnswerAfterThreeSeconds) {
  Launch();
  EXPECT_EQ(Label(), "+20");
  EXPECT_EQ(reward->rewardIndex, 0);
  EXPECT_FALSE(ButtonShown());
  // 2.95 and then 0.1 seconds enclose the three-second mark closely.
  Run(2.95);
  EXPECT_FALSE(ButtonShown());
  Run(0.1);
  EXPECT_TRUE(ButtonShown());
  EXPECT_TRUE(reward->IsRewardedAdReady);
}

TEST_F(RewardManagerTest, ReadinessAnsweringNoKeepsAskingEveryInterval) {
  ads->rewardedReady = false;
  Launch();
  Run(3.1);
  EXPECT_FALSE(ButtonShown());
  ads->rewardedReady = true;
  // The first question fell at about 3 seconds, just before the answer turned to yes. The next
  // comes about 3 seconds after it, so the button is still hidden here and shows within the
  // following 0.2.
  Run(2.9);
  EXPECT_FALSE(ButtonShown()) << "the next question waits a full interval";
  Run(0.2);
  EXPECT_TRUE(ButtonShown());
}

TEST_F(RewardManagerTest, PaidAdvertsWalkTheStepTableAndStayOnItsLastEntry) {
  Launch();
  std::vector<int> paid;
  for (int i = 0; i < 7; ++i) paid.push_back(WatchOne());
  // The table has five entries. From the fifth advert on the index stays at 4, so the last two pay
  // 40 again.
  EXPECT_EQ(paid, (std::vector<int>{20, 25, 30, 35, 40, 40, 40}));
  EXPECT_EQ(Label(), "+40");
  EXPECT_EQ(reward->rewardIndex, 4);
  // The key is spelled out so that renaming it fails the test; a new key would lose the steps
  // players have stored.
  EXPECT_EQ(engine::PlayerPrefs::GetInt("rewardIndex"), 4);
  // The step is dated, so that a launch on another day starts it over.
  auto stamped = tovo::StoredDate::Read(engine::PlayerPrefs::GetString("MIRAL_CURRENT_REWARD_TIME"));
  ASSERT_TRUE(stamped.has_value());
  EXPECT_EQ(*stamped, kMonday);
  EXPECT_FALSE(reward->IsRewardBtnClicked);
}

TEST_F(RewardManagerTest, PaidCoinsAreSavedWithTheProfile) {
  Launch();
  WatchOne();
  // Load reads the stored profile, so this fails if the coins are added only in memory.
  EXPECT_EQ(tovo::UserData::Load().money, 20);
}

TEST_F(RewardManagerTest, OnlyItsOwnWatchedAdvertPays) {
  Launch();
  // Asked for without a tap on the button, so the flag is not set and the outcome pays nothing.
  engine::AdService::ShowRewardedAd();
  ads->Complete();
  DeliverAdverts();
  EXPECT_EQ(User().money, 0);
  EXPECT_EQ(reward->rewardIndex, 0);

  // A skipped advert leaves nothing pending: a later advert of another screen pays nothing here.
  reward->BtnReward_OnClick();
  ads->Close();
  DeliverAdverts();
  EXPECT_FALSE(reward->IsRewardBtnClicked);
  EXPECT_TRUE(ButtonShown()) << "the button is back for another try";
  engine::AdService::ShowRewardedAd();
  ads->Complete();
  DeliverAdverts();
  EXPECT_EQ(User().money, 0);
  EXPECT_EQ(Label(), "+20");

  reward->BtnReward_OnClick();
  ads->Complete();
  DeliverAdverts();
  EXPECT_EQ(User().money, 20);
  EXPECT_EQ(Label(), "+25");
}

TEST_F(RewardManagerTest, ButtonComesBackThreeRealSecondsAfterAPaidAdvert) {
  Launch();
  WaitUntilShown();
  reward->BtnReward_OnClick();
  EXPECT_FALSE(ButtonShown());
  ads->Complete();
  // Hands out the outcome directly, without running the frames that would use up part of the three
  // seconds.
  engine::AdService::Update(2.0);
  ASSERT_EQ(User().money, 20);
  // Paused game time must not hold it back.
  engine::Time::SetTimeScale(0);
  Run(2.9);
  EXPECT_FALSE(ButtonShown());
  Run(0.15);
  EXPECT_TRUE(ButtonShown());
  engine::Time::SetTimeScale(1);
}

TEST_F(RewardManagerTest, ButtonComesBackAtOnceAfterAClosedAdvert) {
  Launch();
  WaitUntilShown();
  reward->BtnReward_OnClick();
  EXPECT_FALSE(ButtonShown());
  ads->Close();
  engine::AdService::Update(2.0);
  // No Run comes before this check, so the button returns with the outcome itself and not after
  // the three-second wait.
  EXPECT_TRUE(ButtonShown());
  EXPECT_EQ(User().money, 0);
}

TEST_F(RewardManagerTest, TapWithNoAdvertReadyOnlySaysSo) {
  Launch();
  WaitUntilShown();
  // The button is showing on an earlier yes. The tap has to ask again, and on a no it leaves the
  // button up with nothing pending.
  ads->rewardedReady = false;
  reward->BtnReward_OnClick();
  EXPECT_EQ(tovo::UIToast::Current(), "Video Ads is not valid!");
  EXPECT_FALSE(reward->IsRewardBtnClicked);
  EXPECT_TRUE(ButtonShown());
  EXPECT_EQ(ButtonSounds(), 1);
}

TEST_F(RewardManagerTest, OutsideTheIdleMenuNothingIsAskedAndNothingMoves) {
  Launch();
  manager->state = UIState::PLAY;
  const float y = WorldY();
  // Longer than the three-second interval, so a question would have been asked had the state
  // allowed it.
  Run(5);
  EXPECT_FALSE(ButtonShown());
  EXPECT_FLOAT_EQ(WorldY(), y);

  manager->state = UIState::IDLE;
  Run(1.0 / 60.0);
  // Without a header the anchor is the fixed fallback point.
  EXPECT_NEAR(WorldY(), 2.5f, 1e-4f);
  // The advert was ready all along, yet the button needs its wait in the idle state first.
  Run(3.1);
  EXPECT_TRUE(ButtonShown());
}

TEST_F(RewardManagerTest, FollowsTheHeaderButStaysHalfAUnitBelowTheTop) {
  tovo::UIMainHeaderView* header = tovo::UIMainHeaderView::Build(root->transform(), 300);
  auto* headerRt = engine::RectTransform::Of(header->gameObject());
  // With anchor and pivot at the top centre, an offset of 0 puts the header's upper edge at the
  // top of the screen.
  headerRt->SetAnchors({0.5f, 1}, {0.5f, 1});
  headerRt->SetPivot({0.5f, 1});
  Launch();
  EXPECT_FLOAT_EQ(reward->minY, 12.8f);

  headerRt->SetAnchoredPosition({0, 0});
  Run(1.0 / 60.0);
  EXPECT_NEAR(WorldY(), tovo::UIMainHeaderView::GetRewardAnchor().y, 1e-4f);
  // The header's anchor lies 1.9 below the top at 12.8, so the button rests at 10.9.
  EXPECT_NEAR(WorldY(), 12.8f - 1.9f, 1e-4f);

  // Scrolled far up, the anchor leaves the screen; the button stops at the top.
  headerRt->SetAnchoredPosition({0, 400});
  Run(1.0 / 60.0);
  // The limit is 12.8 - 0.5 = 12.3.
  EXPECT_NEAR(WorldY(), 12.3f, 1e-4f);
}

TEST_F(RewardManagerTest, StoredStepCarriesOverOnTheSameDayOfTheWeekOnly) {
  struct Case {
    const char* what;
    std::string storedTime;
    int storedIndex;
    int expectedIndex;
  };
  // Stored times are compared by day of the week: a Monday one week back keeps step 3, while the
  // Sunday just before resets it to 0. A negative step becomes 0, but one past the table is kept
  // as it is.
  const std::vector<Case> cases = {
      {"no time stored", "", 3, 3},
      {"earlier the same day", tovo::StoredDate::Write(At(2024, 3, 4, 7)), 2, 2},
      {"a week earlier", tovo::StoredDate::Write(At(2024, 2, 26)), 3, 3},
      {"the day before", tovo::StoredDate::Write(At(2024, 3, 3, 23, 59, 59)), 3, 0},
      {"a negative step", "", -2, 0},
      {"a step past the table", "", 9, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::PlayerPrefs::SetString(RewardManager::NextRewardTimePPK, c.storedTime);
    engine::PlayerPrefs::SetInt(RewardManager::RewardIndexPPK, c.storedIndex);
    Launch();
    EXPECT_EQ(reward->rewardIndex, c.expectedIndex);
    // The index wraps for the label, so the kept step 9 shows entry 9 % 5 = 4.
    EXPECT_EQ(Label(), "+" + std::to_string(reward->rewardValues[static_cast<size_t>(c.expectedIndex) % 5]));
    // Removes the button before the next case, so that one manager at a time is alive and reading
    // the preferences.
    engine.scene().DestroyImmediate(reward->gameObject());
  }
}

TEST_F(RewardManagerTest, StepPastTheTableStillAdvancesToTheLastEntry) {
  engine::PlayerPrefs::SetInt(RewardManager::RewardIndexPPK, 9);
  Launch();
  EXPECT_EQ(Label(), "+40");  // the entry at 9 modulo 5
  EXPECT_EQ(WatchOne(), 40);
  // Paying from step 9 doesn't lead to 10; the index is brought back to the last entry, 4.
  EXPECT_EQ(reward->rewardIndex, 4);
}

}  // namespace
}  // namespace screentest
