#pragma once

#include <string>

#include "platform/engine/Math.h"
#include "platform/engine/Tween.h"
#include "platform/ui/ListCellView.h"

namespace engine {
class RectTransform;
class Text;
class Transform;
class UIImage;
}  // namespace engine

namespace tovo {

// The first cell of the menu's list: the coin counter that counts to every change of
// the balance, the gift button that shakes while a gift waits, the settings and avatar
// buttons, the name of the menu song and the spot the free-coins button stands at.
class UIMainHeaderView : public engine::ListCellView {
 public:
  static UIMainHeaderView* instance;
  static constexpr const char* TweenMoneyId = "TweenMoneyId";

  float updateTime = 0.5f;
  engine::Transform* giftImg = nullptr;
  bool isGiftShake = false;
  engine::Text* moneyTxt = nullptr;
  engine::UIImage* avatarImag = nullptr;
  engine::Text* songNameTxt = nullptr;
  // The "NOW PLAYING" caption: shown only while a song of the list is the menu music.
  engine::Text* nowPlayingTxt = nullptr;
  float updateElapsed = 0;
  engine::RectTransform* rect = nullptr;
  engine::RectTransform* rewardTransform = nullptr;
  float currentMoney = 0;
  // How far the gift image strays while shaking (its local offset is in canvas pixels).
  float giftShakeStrength = 1.0f;
  // Where the gift image rests; every shake starts and ends here.
  engine::Vector3 giftHome{};

  void SetData();
  static void SetSongName(const std::string& name);
  static engine::Vector3 GetRewardAnchor();

  void ButtonGift_OnClick();
  void ButtonSetting_OnClick();
  void ButtonAvatar_OnClick();

  // The header's look for a cell `height` pixels tall, built under the list's content.
  static UIMainHeaderView* Build(engine::Transform* parent, float height);

 protected:
  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  void UpdateCoins();
  void UpdateGift();
  void UpdateSongName();
  void GiftHome();
  void ShowCount(float value);

  float shownValue_ = 0;  // the value the counter's tween is at
  engine::Tween giftShake_;
  int shownWhole_ = -1;   // the number on the counter, so an unchanged frame writes nothing
};

}  // namespace tovo
