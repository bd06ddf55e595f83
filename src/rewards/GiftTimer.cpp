/*
 * Holds one deadline for the process and answers how long it has to run. Questions go through Due,
 * which reads the store once and then answers from memory. A reset saves a new deadline and drops
 * the remembered one.
 */
#include "rewards/GiftTimer.h"

#include "data/StoredDate.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/store/PlayerPrefs.h"

namespace tovo {

GiftTimer* GiftTimer::instance_ = nullptr;

void GiftTimer::Awake() {
  if (instance_ && instance_ != this) {
    gameObject()->scene()->Destroy(gameObject());
    return;
  }
  instance_ = this;
}

const std::optional<DateTime>& GiftTimer::Due() const {
  if (!loaded_) {
    due_ = StoredDate::Read(engine::PlayerPrefs::GetString(NextRewardTimePPK, ""));
    loaded_ = true;
  }
  return due_;
}

void GiftTimer::OnDestroy() {
  // A duplicate destroyed in Awake comes through here too, and must not clear the first timer's
  // registration.
  if (instance_ == this) instance_ = nullptr;
}

TimeSpan GiftTimer::TimeUntilReward() const {
  DateTime now = DateTime::Now();
  // A text that does not read as a date counts as due, so a damaged value never locks the gift.
  return Due().value_or(now) - now;
}

bool GiftTimer::CanRewardNow() const { return TimeUntilReward() <= TimeSpan::Zero(); }

void GiftTimer::ResetNextRewardTime() {
  // With the default interval, a reset at 10:00 makes the gift due at 16:00.
  DateTime next = DateTime::Now() + TimeSpan(rewardIntervalHours, rewardIntervalMinutes, rewardIntervalSeconds);
  engine::PlayerPrefs::SetString(NextRewardTimePPK, StoredDate::Write(next));
  engine::PlayerPrefs::Save();
  loaded_ = false;
}

}  // namespace tovo
