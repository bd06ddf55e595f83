#pragma once

#include "platform/engine/Behaviour.h"

namespace tovo {

class RewardManager;

// Tells the player, by a desktop notification, that a gift or free coins have become
// ready while the game runs in a window they are not looking at: the gift with the
// gift reminder's words, the free coins with the coin reminder's. Nothing is shown for
// what became ready while the player was looking, nor again until it was taken and
// became ready anew.
class ReadyNotifier : public engine::Behaviour {
 public:
  RewardManager* freeCoins = nullptr;

  bool GiftReady() const;
  bool CoinsReady() const;

 protected:
  void Start() override;
  void LateUpdate() override;

 private:
  bool giftWasReady_ = false;
  bool coinsWereReady_ = false;
};

}  // namespace tovo
