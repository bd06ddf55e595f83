#pragma once

#include <cstdint>
#include <string>

#include "data/DateTime.h"
#include "native/DataType.h"
#include "rewards/RewardType.h"

namespace tovo {

// The small record every local notification carries, in JSON form, through the
// notification helper and back.
struct NotiData {
  DataType id = DataType::HappyTime;
  RewardType rewardType = RewardType::MONEY;
  int rewardValue = 0;
  // The notification's local time as text; for reading only, never parsed back.
  std::string time;
  // Local ticks after which the data is stale.
  int64_t expires = 0;

  NotiData() = default;
  NotiData(DataType id, DateTime time, RewardType rewardType, int value, int expiresInHours);

  // {"id":…,"rewardType":…,"rewardValue":…,"time":"…","expires":…}, members in that order.
  std::string ToJson() const;
  // Reads that form; members missing or of the wrong type keep their defaults. False,
  // with the reason in `error`, when the text is not a JSON object.
  static bool FromJson(const std::string& text, NotiData& out, std::string& error);
};

}  // namespace tovo
