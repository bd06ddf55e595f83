#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Coroutine.h"

namespace engine {
class GameObject;
class RectTransform;
class Text;
class UIImage;
}  // namespace engine

namespace tovo {

class UIBase;

// The screen after a run: score, song and stars; for a song not finished with three
// stars a timed continue (advert or coins); a coin reward per star for an advert;
// restart, menu and share.
class UIGameOver : public engine::Behaviour {
 public:
  UIBase* uiBase = nullptr;
  engine::GameObject* mainPanel = nullptr;
  engine::Text* scoreTxt = nullptr;
  engine::Text* nameTxt = nullptr;
  engine::GameObject* rewardBtn = nullptr;
  engine::Text* rewardTxt = nullptr;
  std::array<engine::UIImage*, 3> stars{};
  int rewardCoin = 10;
  // A reward advert asked for here has not answered yet.
  bool isRewardClicked = false;

  engine::GameObject* rebornPanel = nullptr;
  engine::UIImage* cooldownImg = nullptr;
  engine::Text* cooldownTxt = nullptr;
  engine::GameObject* adsBtn = nullptr;
  engine::GameObject* coinBtn = nullptr;
  engine::Text* coinTxt = nullptr;
  float cooldownTime = 5.0f;
  int cooldownCoin = 10;
  engine::CoroutineHandle cooldownRoutine;
  engine::CoroutineHandle shareRoutine;

  void Show(bool anim);
  void Hide(bool anim, bool hidden);

  void ButtonMenu_OnClick();
  void ButtonRestart_OnClick();
  void ButtonShare_OnClick();
  void BtnReward_OnClick();
  void BtnAds_OnClick();
  void BtnCoin_OnClick();

  void AdManager_RewardedAdCompleted(const std::string& network, const std::string& location);
  void AdManager_RewardedAdClosed();

  bool IsCountingDown() const { return cooldownRoutine.IsRunning(); }
  // The continue offer is on screen (counting down, or held while an advert is up).
  bool IsOfferOpen() const { return IsCountingDown(); }
  // The countdown stands still: an advert covers the screen, or this screen's continue
  // advert has closed and its outcome is on its way.
  bool IsCountdownPaused() const;
  // Seconds of the offer gone by (paused time not counted).
  float OfferElapsed() const { return offerElapsed_; }

  // The screen's look under `canvas`, wired and hidden.
  static UIGameOver* Build(engine::RectTransform* canvas);

 protected:
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void ForgetContinueAdvert();
  engine::Coroutine Cooldown();
  void ShowResults();
  void StopCooldown();

  // The rewarded adverts this screen asked for and still waits on (0: none).
  uint64_t continueRequest_ = 0;
  uint64_t rewardRequest_ = 0;
  float offerElapsed_ = 0;
};

}  // namespace tovo
