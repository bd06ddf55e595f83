// Every reward goes to the store in the same transaction as the claim, step or cooldown
// it uses up: a process killed the instant after finds both or neither. The store file is
// read through a connection of its own, as the next launch would read it.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "FlowContent.h"
#include "GameHarness.h"
#include "platform/ads/ScriptedAdProvider.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/store/PlayerPrefs.h"
#include "rewards/RewardManager.h"
#include "rewards/UIGiftManager.h"
#include "ui/UIManager.h"

namespace flows {
namespace {

using tovo::UIManager;
using tovo::UIState;

template <typename T>
T* Find(GameHarness& h, const char* name) {
  engine::GameObject* go = h.engine().scene().Find(name);
  return go ? go->GetComponent<T>() : nullptr;
}

struct RewardCase {
  const char* name;
  // What the reward uses up, besides the coins or the unlock ("" when nothing).
  const char* claimKey;
  std::function<bool(GameHarness&)> earn;
};

TEST(RewardsStoredTest, EachRewardIsDurableTogetherWithItsClaim) {
  const std::vector<RewardCase> cases = {
      {"daily reward", "MIRAL_CLAIM_DAY_INDEX", [](GameHarness& h) { return h.ClaimDailyReward() > 0; }},
      {"free gift", "MIRAL_NEXT_DAILY_REWARD_TIME",
       [](GameHarness& h) {
         UIManager::instance->BtnGift_OnClick();
         auto* gifts = Find<tovo::UIGiftManager>(h, "UIGift");
         if (!gifts) return false;
         gifts->CellButtonReceiveClicked(1);
         return true;
       }},
      {"song from the gift panel", "",
       [](GameHarness& h) {
         h.ads()->autoOutcome = engine::RewardedOutcome::Completed;
         UIManager::instance->BtnGift_OnClick();
         auto* gifts = Find<tovo::UIGiftManager>(h, "UIGift");
         if (!gifts) return false;
         gifts->CellButtonReceiveClicked(3);
         return h.RunUntil([] { return !UIManager::GetUserData().songList.empty() &&
                                       UIManager::GetUserData().songList[3]->unlockType == tovo::UnlockType::NONE; },
                           3.0);
       }},
      {"free-coins advert", "rewardIndex",
       [](GameHarness& h) {
         h.ads()->autoOutcome = engine::RewardedOutcome::Completed;
         auto* free = Find<tovo::RewardManager>(h, "RewardManager");
         if (!free) return false;
         const int before = UIManager::GetUserData().money;
         free->ShowRewardedAd();
         return h.RunUntil([before] { return UIManager::GetUserData().money > before; }, 3.0);
       }},
      {"coin continue", "",
       [](GameHarness& h) {
         if (h.ClaimDailyReward() <= 0) return false;
         h.options().autoplay = false;
         if (!h.PlaySong(FlowContent::kFirst) || !h.StartRun() || !h.Fall()) return false;
         return h.TapGameOver("CoinButton");
       }},
      {"song bought with coins", "",
       [](GameHarness& h) { return h.ClaimDailyReward() > 0 && h.TapPlay(FlowContent::kSecond); }},
  };
  for (const RewardCase& c : cases) {
    SCOPED_TRACE(c.name);
    GameHarness h;
    h.Launch();
    ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 5.0)) << h.Describe();
    const tovo::UserData before = h.DurableProfile();
    const std::string claimBefore = c.claimKey[0] ? h.Durable()[c.claimKey] : "";
    ASSERT_TRUE(c.earn(h)) << h.Describe();

    const tovo::UserData& memory = UIManager::GetUserData();
    const tovo::UserData durable = h.DurableProfile();
    EXPECT_EQ(durable.money, memory.money);
    ASSERT_EQ(durable.songList.size(), memory.songList.size());
    bool changed = durable.money != before.money;
    for (size_t i = 0; i < memory.songList.size(); ++i) {
      EXPECT_EQ(durable.songList[i]->unlockType, memory.songList[i]->unlockType) << memory.songList[i]->code;
      if (i < before.songList.size()) changed |= durable.songList[i]->unlockType != before.songList[i]->unlockType;
    }
    EXPECT_TRUE(changed) << "the reward was paid";
    if (c.claimKey[0]) {
      const auto stored = h.Durable();
      const auto it = stored.find(c.claimKey);
      ASSERT_NE(it, stored.end()) << "the claim is stored";
      EXPECT_NE(it->second, claimBefore) << "the claim moved on";
      const std::string inMemory = engine::PlayerPrefs::HasKey(c.claimKey) &&
                                           engine::PlayerPrefs::GetString(c.claimKey, "\x01") == "\x01"
                                       ? std::to_string(engine::PlayerPrefs::GetInt(c.claimKey))
                                       : engine::PlayerPrefs::GetString(c.claimKey);
      EXPECT_EQ(it->second, inMemory) << "nothing of the claim waits in memory";
    }
  }
}

}  // namespace
}  // namespace flows

namespace flows {
namespace {

// Coins near the top of int: rewards and a run's points stop at the limit instead of
// wrapping round to a debt (and the sanitizers see no overflow on the way).
TEST(RewardsStoredTest, ABalanceAtTheLimitStaysThere) {
  GameHarness h;
  h.Launch();
  ASSERT_TRUE(h.RunUntilState(tovo::UIState::IDLE, 5.0)) << h.Describe();
  tovo::UIManager::GetUserData().money = INT_MAX - 5;
  ASSERT_GT(h.ClaimDailyReward(), 0);
  EXPECT_EQ(tovo::UIManager::GetUserData().money, INT_MAX);
  EXPECT_EQ(h.DurableProfile().money, INT_MAX);
}

}  // namespace
}  // namespace flows
