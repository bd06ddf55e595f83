#pragma once

#include <vector>

#include "data/DateTime.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/ObjectPool.h"

namespace engine {
class GameObject;
class RectTransform;
}  // namespace engine

namespace tovo {

class DayItemView;
class UIBase;

// The five-day login reward. On a launch whose day of the week differs from that of the
// last claim it opens by itself three seconds in, marks the day that can be claimed and
// pays that day's coins on the claim button. After the fifth claim it never opens again.
class UIDailyReward : public engine::Behaviour {
 public:
  static constexpr const char* ClaimDayIndexPPK = "MIRAL_CLAIM_DAY_INDEX";
  static constexpr const char* ClaimTimePPK = "MIRAL_CLAIM_TIME";
  static constexpr int kDays = 5;

  UIBase* uiBase = nullptr;
  engine::RectTransform* panelItemTop = nullptr;
  engine::RectTransform* panelItemBottom = nullptr;
  engine::Prefab dayItemViewTemplate;
  // The glowing star put on the day that can be claimed.
  engine::GameObject* starParticle = nullptr;
  // The day (1 to 5) that can be claimed now; 0 when none.
  int currentClaimValid = 0;
  std::vector<DayItemView*> items;

  void btnClaim_OnClick();
  // The panel is up on screen (from its opening until the claim sends it away).
  bool IsOpen() const { return isOpen_; }
  // It will open by itself on this launch and has not yet.
  bool IsPending() const;
  // The last claim, or a day before now when none is stored.
  DateTime GetClaimTime() const;
  void StoreNextClaim(DateTime time, int dayIndex);

  // Coins a day pays, by its number from 1.
  static int DayCoins(int day) { return day == 1 ? 20 : 40; }

  // The panel under `canvas`. It decides at once, from the stored claims, whether it
  // opens on this launch; the store must be open and the clock set before this runs.
  static UIDailyReward* Build(engine::RectTransform* canvas);

 protected:
  void Awake() override;
  void Start() override;

 private:
  engine::Coroutine OpenLater();
  engine::Coroutine CloseLater();
  void MarkClaimable();
  engine::ObjectPool pool_;
  bool isOpen_ = false;
};

}  // namespace tovo
