#pragma once

#include <string>

#include "rewards/GiftType.h"
#include "rewards/RewardType.h"

namespace tovo {

// One entry of the gift panel.
struct GiftData {
  int id = 0;  // a cell reports taps by it
  std::string name;
  std::string detail;
  GiftType giftType = GiftType::TIME;
  RewardType rewardType = RewardType::MONEY;
  std::string songCode;
  std::string characterCode;
  int rewardValue = 0;
};

}  // namespace tovo
