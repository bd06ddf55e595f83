/*
 * Takes the daily reward panel through opening, claiming and being launched again. Two
 * preferences, the number of days claimed and the time of the last claim, decide whether it opens
 * and which day is on offer. Tests therefore store them first, then call Launch, then let Run
 * carry the panel past its three-second wait. The clock stands at kMonday unless a test overrides
 * it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreenFixture.h"
#include "data/StoredDate.h"
#include "platform/engine/Time.h"
#include "platform/ui/Text.h"
#include "rewards/DayItemView.h"
#include "rewards/UIDailyReward.h"
#include "ui/UIWorld.h"

namespace screentest {
namespace {

using tovo::UIDailyReward;

class DailyRewardTest : public ScreenFixture {
 protected:
  // Writes the two preferences a claim itself writes. Call it before Launch, which is when the
  // panel reads them.
  void StoreClaims(int count, tovo::DateTime last) {
    engine::PlayerPrefs::SetInt(UIDailyReward::ClaimDayIndexPPK, count);
    engine::PlayerPrefs::SetString(UIDailyReward::ClaimTimePPK, tovo::StoredDate::Write(last));
  }
  // The panel as the scene makes it at start-up.
  void Launch() {
    // Each launch replaces the pointer. After a test destroys the panel, `daily` must not be used
    // until this has run again.
    daily = UIDailyReward::Build(root);
    engine.Tick();
  }
  bool Open() const { return daily->gameObject()->activeSelf(); }
  // Resting in view, as opposed to waiting above the screen.
  bool InView() const {
    // The panel is already active while it waits above the screen, so being active is not enough;
    // an offset under 1 counts as arrived.
    return Open() && engine::RectTransform::Of(daily->gameObject())->anchoredPosition().y < 1.0f;
  }
  bool StarShown() const { return daily->starParticle->activeInHierarchy(); }
  std::vector<bool> Claimed() const {
    std::vector<bool> out;
    for (auto* d : daily->items) out.push_back(d->IsClaimed());
    return out;
  }
  // World positions make the star and a day's cell comparable without regard to their parents.
  engine::Vector3 WorldOf(engine::GameObject* go) const {
    return tovo::UIWorld::PositionOf(engine::RectTransform::Of(go));
  }

  UIDailyReward* daily = nullptr;
};

TEST_F(DailyRewardTest, FirstLaunchOpensAfterThreeRealSecondsWithTheStarOnDayOne) {
  Launch();
  EXPECT_TRUE(Open());
  EXPECT_FALSE(StarShown());
  ASSERT_EQ(daily->items.size(), 5u);
  std::vector<std::string> titles, coins;
  for (auto* d : daily->items) {
    titles.push_back(d->txtTitle->text());
    coins.push_back(d->txtMoney->text());
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"DAY 1", "DAY 2", "DAY 3", "DAY 4", "DAY 5"}));
  EXPECT_EQ(coins, (std::vector<std::string>{"20", "40", "40", "40", "40"}));
  EXPECT_EQ(Claimed(), std::vector<bool>(5, false));
  EXPECT_EQ(daily->currentClaimValid, 1);
  for (int i = 0; i < 5; ++i) {
    engine::Transform* row = daily->items[static_cast<size_t>(i)]->transform()->parent();
    // Days 1 to 3 belong in the top row and days 4 and 5 in the bottom one.
    EXPECT_EQ(row, (i < 3 ? daily->panelItemTop : daily->panelItemBottom)->transform()) << "day " << i + 1;
  }

  // Game time stopped must not hold the panel back.
  engine::Time::SetTimeScale(0);
  // 2.9 and then 0.2 seconds step across the three-second mark while the time scale is 0, so only
  // a wait on real time passes.
  Run(2.9);
  EXPECT_FALSE(StarShown());
  EXPECT_FALSE(InView());
  Run(0.2);
  EXPECT_TRUE(StarShown());
  // The scale is global, so it is put back before the slide is checked and before other tests run.
  engine::Time::SetTimeScale(1);
  Run(1.0);
  EXPECT_TRUE(InView());
  engine::Vector3 star = WorldOf(daily->starParticle);
  engine::Vector3 day1 = WorldOf(daily->items[0]->gameObject());
  EXPECT_NEAR(star.x, day1.x, 1e-3f);
  EXPECT_NEAR(star.y, day1.y, 1e-3f);
}

TEST_F(DailyRewardTest, ClaimPaysTheDayStoresItAndClosesThePanel) {
  User().money = 3;
  Launch();
  Run(4);
  daily->btnClaim_OnClick();
  // The 3 coins held before plus 20 for day one.
  EXPECT_EQ(User().money, 23);
  EXPECT_EQ(engine::PlayerPrefs::GetInt(UIDailyReward::ClaimDayIndexPPK), 1);
  auto stored = tovo::StoredDate::Read(engine::PlayerPrefs::GetString(UIDailyReward::ClaimTimePPK));
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(*stored, kMonday);
  EXPECT_TRUE(daily->items[0]->IsClaimed());

  // A second tap before the panel leaves pays nothing more.
  daily->btnClaim_OnClick();
  EXPECT_EQ(User().money, 23);
  // The panel lingers after a claim: still in view at 0.4 seconds, switched off by 1.4.
  Run(0.4);
  EXPECT_TRUE(InView());
  Run(1.0);
  EXPECT_FALSE(Open());
}

TEST_F(DailyRewardTest, StaysClosedOnTheSameDayOfTheWeekAsTheLastClaim) {
  struct Case {
    const char* what;
    tovo::DateTime last;
  };
  // The last claim is compared by day of the week, not by date. All three times fall on a Monday
  // like the test clock, so even a claim 21 days old keeps the panel closed.
  for (Case c : {Case{"earlier today", At(2024, 3, 4, 0, 0, 1)}, Case{"exactly seven days ago", At(2024, 2, 26)},
                 Case{"three weeks ago, late", At(2024, 2, 12, 23, 59, 59)}}) {
    SCOPED_TRACE(c.what);
    StoreClaims(1, c.last);
    Launch();
    Run(4);
    EXPECT_FALSE(Open());
    // The day cells are made only when the panel opens.
    EXPECT_TRUE(daily->items.empty());
  }
}

TEST_F(DailyRewardTest, SecondClaimedDayLeavesDayThreeToClaimForForty) {
  // The claim was on a Sunday, so the panel opens on Monday. Two days claimed puts the offer on
  // day 2 + 1 = 3.
  StoreClaims(2, At(2024, 3, 3));
  Launch();
  EXPECT_EQ(Claimed(), (std::vector<bool>{true, true, false, false, false}));
  EXPECT_EQ(daily->currentClaimValid, 3);
  Run(3.1);
  engine::Vector3 star = WorldOf(daily->starParticle);
  engine::Vector3 day3 = WorldOf(daily->items[2]->gameObject());
  EXPECT_NEAR(star.x, day3.x, 1e-3f);
  EXPECT_NEAR(star.y, day3.y, 1e-3f);
  daily->btnClaim_OnClick();
  EXPECT_EQ(User().money, 40);
  // The stored number is the count of claimed days, so claiming day three writes 3.
  EXPECT_EQ(engine::PlayerPrefs::GetInt(UIDailyReward::ClaimDayIndexPPK), 3);
}

TEST_F(DailyRewardTest, AfterTheFifthClaimItNeverOpensAgain) {
  StoreClaims(4, At(2024, 3, 3));
  Launch();
  Run(3.1);
  daily->btnClaim_OnClick();
  EXPECT_EQ(User().money, 40);
  EXPECT_EQ(engine::PlayerPrefs::GetInt(UIDailyReward::ClaimDayIndexPPK), 5);
  // Ends this launch at once, so that the panels below start from the stored state alone.
  engine.scene().DestroyImmediate(daily->gameObject());

  // A Tuesday, a Saturday and a Monday. The first two differ from the Monday of the last claim, so
  // there it must be the count of 5 that keeps the panel closed.
  for (tovo::DateTime day : {At(2024, 3, 5), At(2024, 3, 9), At(2024, 4, 1)}) {
    tovo::DateTime::SetNowOverride(day);
    Launch();
    Run(3.1);
    EXPECT_FALSE(Open());
    engine.scene().DestroyImmediate(daily->gameObject());
  }
}

TEST_F(DailyRewardTest, UnreadableClaimTimeCountsAsNoClaim) {
  engine::PlayerPrefs::SetInt(UIDailyReward::ClaimDayIndexPPK, 1);
  engine::PlayerPrefs::SetString(UIDailyReward::ClaimTimePPK, "not a date");
  Launch();
  EXPECT_TRUE(Open());
  // Only the time is dropped. The count of 1 still holds, so day two is on offer.
  EXPECT_EQ(daily->currentClaimValid, 2);
}

}  // namespace
}  // namespace screentest
