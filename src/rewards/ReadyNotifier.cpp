/*
 * Compares readiness in this frame with the frame before and notifies on the change from not ready
 * to ready, if the window is out of focus. Start fills in the first values, and LateUpdate
 * replaces them at the end of each run. Gift and coins are tracked apart, so both can be announced
 * in one frame.
 */
#include "rewards/ReadyNotifier.h"

#include "data/DateTime.h"
#include "native/NotiData.h"
#include "native/NotifiHelper.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "rewards/GiftTimer.h"
#include "rewards/RewardManager.h"
#include "ui/UIManager.h"

namespace tovo {

bool ReadyNotifier::GiftReady() const {
  const GiftTimer* timer = GiftTimer::Instance();
  // With no timer registered the gift counts as not ready.
  return timer && timer->CanRewardNow();
}

// The free-coins button shows in the menu once an advert to pay them is ready.
bool ReadyNotifier::CoinsReady() const {
  // Leaving the idle state makes this false, so a return to the menu with the button still showing
  // counts as newly ready.
  return freeCoins && freeCoins->rewardBtn && freeCoins->rewardBtn->activeInHierarchy() &&
         UIManager::State() == UIState::IDLE;
}

void ReadyNotifier::Start() {
  // What is ready at start the player sees on opening the game.
  giftWasReady_ = GiftReady();
  coinsWereReady_ = CoinsReady();
}

void ReadyNotifier::LateUpdate() {
  const bool gift = GiftReady();
  const bool coins = CoinsReady();
  const bool away = !engine::Engine::Current().focused();
  if (away && gift && !giftWasReady_) {
    engine::Log::Write("Notify: a gift is ready");
    NotifiHelper::SetNotification(NotiData(DataType::RemiderTwo, DateTime::Now(), RewardType::MONEY, 0, 24), 0,
                                  NotifiHelper::ReminderTitle(DataType::RemiderTwo),
                                  NotifiHelper::ReminderMessage(DataType::RemiderTwo));
  }
  if (away && coins && !coinsWereReady_) {
    engine::Log::Write("Notify: free coins are ready");
    const int amount = freeCoins ? freeCoins->CurrentAmount() : 0;
    NotifiHelper::SetNotification(NotiData(DataType::RemiderOne, DateTime::Now(), RewardType::MONEY, amount, 24), 0,
                                  NotifiHelper::ReminderTitle(DataType::RemiderOne),
                                  NotifiHelper::ReminderMessage(DataType::RemiderOne));
  }
  // Stored whether focused or not: a gift that turns ready in frame 10 under the player's eyes
  // sends nothing when focus is lost in frame 11.
  giftWasReady_ = gift;
  coinsWereReady_ = coins;
}

}  // namespace tovo
