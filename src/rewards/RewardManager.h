#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Coroutine.h"

namespace engine {
class GameObject;
class RectTransform;
class Text;
}  // namespace engine

namespace tovo {

// The free-coins button beside the menu's header: shown while the menu is idle and a
// rewarded advert is ready; each paid advert moves its amount one step along a table,
// and the step is kept across launches.
class RewardManager : public engine::Behaviour {
 public:
  static constexpr const char* NextRewardTimePPK = "MIRAL_CURRENT_REWARD_TIME";
  static constexpr const char* RewardIndexPPK = "rewardIndex";

  std::vector<int> rewardValues{20, 25, 30, 35, 40};
  engine::GameObject* rewardBtn = nullptr;
  engine::Text* rewardTxt = nullptr;
  float rewardCheckInterval = 3.0f;
  int rewardIndex = 0;
  bool IsRewardedAdReady = false;
  float rewardCheckElapsed = 0;
  bool IsRewardBtnClicked = false;
  // The top edge of the screen in the screens' world.
  float minY = 0;

  void BtnReward_OnClick();
  void ShowRewardedAd();
  void AdManager_RewardedAdCompleted(const std::string& network, const std::string& location);
  void AdManager_RewardedAdClosed();

  // The amount for the current step.
  int CurrentAmount() const;

  // The button under `parent`, right of the menu title where the header keeps its
  // anchor. Under the main menu's panel it comes and goes with the menu; directly under
  // the canvas it stays over the other screens as it was when the menu was left.
  static RewardManager* Build(engine::RectTransform* parent);

 protected:
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  engine::Coroutine ShowButtonLater();
  void SetButtonVisible(bool visible);
  void ShowAmount();
  engine::CoroutineHandle showLater_;
  float homeX_ = 0;  // its place beside the header's title
  bool homeKnown_ = false;
  uint64_t request_ = 0;  // its advert still out (0: none)
};

}  // namespace tovo
