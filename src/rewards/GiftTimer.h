#pragma once

#include <optional>

#include "data/DateTime.h"
#include "data/TimeSpan.h"
#include "platform/engine/Behaviour.h"

namespace tovo {

// The cooldown of the free gift, kept as the time it is due again (stored date text
// under "MIRAL_NEXT_DAILY_REWARD_TIME"; empty means due now). One per process. The
// timer is the only writer of its key, so it reads the key on its first question and
// keeps the time, which the header and the gift cell ask for every frame.
class GiftTimer : public engine::Behaviour {
 public:
  static constexpr const char* NextRewardTimePPK = "MIRAL_NEXT_DAILY_REWARD_TIME";

  int rewardIntervalHours = 6;
  int rewardIntervalMinutes = 0;
  int rewardIntervalSeconds = 0;

  static GiftTimer* Instance() { return instance_; }

  // The due time minus now: negative once due.
  TimeSpan TimeUntilReward() const;
  bool CanRewardNow() const;
  // Due again one interval from now; written and flushed at once.
  void ResetNextRewardTime();

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  static GiftTimer* instance_;
  const std::optional<DateTime>& Due() const;
  // Absent: due now.
  mutable std::optional<DateTime> due_;
  mutable bool loaded_ = false;
};

}  // namespace tovo
