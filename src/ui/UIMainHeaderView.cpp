#include "ui/UIMainHeaderView.h"

#include <cmath>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/engine/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"
#include "rewards/GiftTimer.h"
#include "ui/UIFactory.h"
#include "ui/UIManager.h"
#include "ui/UIMoneyEfx.h"
#include "ui/UIWorld.h"

namespace tovo {

UIMainHeaderView* UIMainHeaderView::instance = nullptr;

namespace {

// Where the free-coins button stands while no header is built.
constexpr engine::Vector3 kDefaultRewardAnchor{-2.5f, 2.5f, 8.0f};

}  // namespace

void UIMainHeaderView::Awake() {
  ListCellView::Awake();
  instance = this;
}

void UIMainHeaderView::OnDestroy() {
  // The count writes to this header; the gift's shake dies with its image.
  if (engine::Engine::HasCurrent()) engine::Tweens::Kill(this);
  if (instance == this) instance = nullptr;
}

void UIMainHeaderView::SetData() {
  if (rect) rect->SetAnchoredPosition({0, 0});
  isGiftShake = false;
  GiftHome();
  const int money = UIManager::GetUserData().money;
  if (engine::Engine::HasCurrent()) engine::Tweens::KillById(TweenMoneyId);
  shownWhole_ = money;
  shownValue_ = static_cast<float>(money);
  if (moneyTxt) moneyTxt->SetText(std::to_string(money));
  currentMoney = static_cast<float>(money);
}

void UIMainHeaderView::SetSongName(const std::string& name) {
  if (instance && instance->songNameTxt) instance->songNameTxt->SetText(name);
}

engine::Vector3 UIMainHeaderView::GetRewardAnchor() {
  if (instance && instance->rewardTransform) return UIWorld::PositionOf(instance->rewardTransform);
  return kDefaultRewardAnchor;
}

void UIMainHeaderView::ButtonGift_OnClick() {
  if (UIManager::instance) UIManager::instance->BtnGift_OnClick();
}

void UIMainHeaderView::ButtonSetting_OnClick() {
  if (UIManager::instance) UIManager::instance->BtnSetting_OnClick();
}

void UIMainHeaderView::ButtonAvatar_OnClick() { engine::Log::Write("Avatar is Clicked!"); }

void UIMainHeaderView::LateUpdate() {
  UpdateCoins();
  UpdateGift();
  UpdateSongName();
}

// The name comes from the list, not from the cell that last spun: a song scrolled out of
// view is still the one playing, and a rebound header still knows it. With the game's own
// music playing, no song is named and the caption hides.
void UIMainHeaderView::UpdateSongName() {
  const std::string* playing = nullptr;
  for (const auto& song : UIManager::GetUserData().songList) {
    if (song && song->isMusicBackground && !song->name.empty()) {
      playing = &song->name;
      break;
    }
  }
  if (nowPlayingTxt && nowPlayingTxt->gameObject()->activeSelf() != (playing != nullptr)) {
    nowPlayingTxt->gameObject()->SetActive(playing != nullptr);
  }
  if (!songNameTxt) return;
  if (!playing) {
    if (!songNameTxt->text().empty()) songNameTxt->SetText("");
  } else if (songNameTxt->text() != *playing) {
    songNameTxt->SetText(*playing);
  }
}

void UIMainHeaderView::ShowCount(float value) {
  shownValue_ = value;
  const int whole = static_cast<int>(std::floor(value));
  if (whole == shownWhole_) return;
  shownWhole_ = whole;
  if (moneyTxt) moneyTxt->SetText(std::to_string(whole));
}

void UIMainHeaderView::UpdateCoins() {
  updateElapsed += engine::Time::deltaTime();
  if (updateElapsed < updateTime) return;
  updateElapsed = 0;
  const float from = currentMoney;
  const float money = static_cast<float>(UIManager::GetUserData().money);
  if (money == from) return;
  currentMoney = money;

  engine::Tweens::KillById(TweenMoneyId);
  // A count that is cut short starts again from the last target, not from the number on show.
  shownValue_ = from;
  engine::Tweens::To([this] { return shownValue_; }, [this](float v) { ShowCount(v); }, currentMoney, 1.0f)
      .SetId(TweenMoneyId)
      .SetTarget(this);

  const long change = std::lround(currentMoney - from);
  std::string label = change < 0 ? std::to_string(change) : "+" + std::to_string(change);
  engine::Vector3 at = moneyTxt ? UIWorld::PositionOf(moneyTxt->rectTransform()) : engine::Vector3{};
  UIMoneyEfx::Log(label, at, 0.5f);
}

void UIMainHeaderView::UpdateGift() {
  GiftTimer* timer = GiftTimer::Instance();
  const bool canReward = timer && timer->CanRewardNow();
  // A shake killed from outside never completes: its flag would hold the button still
  // and the image would stay where the kill left it.
  if (!giftShake_.IsActive()) {
    if (isGiftShake) isGiftShake = false;
    if (giftImg && giftImg->localPosition() != giftHome) giftImg->SetLocalPosition(giftHome);
  }
  if (!canReward) {
    isGiftShake = false;
    return;
  }
  if (isGiftShake || !giftImg) return;
  isGiftShake = true;
  // A shake cut short (a rebind, a kill) leaves the image off its place: the next one
  // starts from home, never from where the last one stopped.
  GiftHome();
  // The shake goes on as long as a gift waits: it is no reason to draw a still menu at full rate.
  giftShake_ = engine::Tweens::DOShakePosition(giftImg, 0.1f, giftShakeStrength, 10, 90, true);
  giftShake_.SetAmbient().OnComplete([this] {
    isGiftShake = false;
    if (giftImg) giftImg->SetLocalPosition(giftHome);
  });
}

void UIMainHeaderView::GiftHome() {
  if (!giftImg) return;
  if (engine::Engine::HasCurrent()) engine::Tweens::Kill(giftImg);
  giftImg->SetLocalPosition(giftHome);
}

UIMainHeaderView* UIMainHeaderView::Build(engine::Transform* parent, float height) {
  using engine::TextAlign;
  using P = UIFactory::Palette;
  engine::RectTransform* parentRt = parent ? engine::RectTransform::Of(parent->gameObject()) : nullptr;
  engine::RectTransform* root = engine::RectTransform::Create("UIMainHeaderView", parentRt);
  root->SetSizeDelta({720, height});
  auto* header = root->gameObject()->AddComponent<UIMainHeaderView>();
  header->cellIdentifier = "UIMainHeaderView";
  // One canvas pixel is too small a stray for the eye on a 720-pixel-wide screen.
  header->giftShakeStrength = 6.0f;
  header->rect = UIFactory::Fill("Content", root);
  engine::RectTransform* content = header->rect;

  engine::Button* avatar = UIFactory::Button("AvatarButton", content, "Ring", {0, 1}, {76, -72}, {104, 104},
                                             [header] { header->ButtonAvatar_OnClick(); });
  header->avatarImag = UIFactory::Image("Avatar", avatar->rectTransform(), "Ball", {0.5f, 0.5f}, {0, 0}, {78, 78});
  header->avatarImag->raycastTarget = false;

  engine::UIImage* coinPill = UIFactory::Image("CoinPanel", content, "Button_Pill", {0, 1}, {290, -72}, {240, 76},
                                               {0.30f, 0.26f, 0.55f, 1});
  coinPill->type = engine::UIImage::Type::Sliced;
  coinPill->raycastTarget = false;
  engine::UIImage* coin = UIFactory::Image("Coin", coinPill->rectTransform(), "Coin", {0, 0.5f}, {40, 0}, {58, 58});
  coin->raycastTarget = false;
  header->moneyTxt = UIFactory::Label("Money", coinPill->rectTransform(), "0", 38, {0, 0.5f}, {148, 2}, {150, 56},
                                      P::Gold, TextAlign::Center, true);

  engine::Button* gift = UIFactory::Button("GiftButton", content, "Button_Round", {1, 1}, {-196, -72}, {104, 104},
                                           [header] { header->ButtonGift_OnClick(); });
  engine::UIImage* giftIcon = UIFactory::Image("GiftImage", gift->rectTransform(), "Gift", {0.5f, 0.5f}, {0, 2},
                                               {66, 66});
  giftIcon->raycastTarget = false;
  header->giftImg = giftIcon->transform();
  header->giftHome = header->giftImg->localPosition();

  engine::Button* setting = UIFactory::Button("SettingButton", content, "Button_Round", {1, 1}, {-76, -72},
                                              {104, 104}, [header] { header->ButtonSetting_OnClick(); });
  engine::UIImage* gear = UIFactory::Image("Gear", setting->rectTransform(), "Gear", {0.5f, 0.5f}, {0, 0}, {62, 62});
  gear->raycastTarget = false;

  UIFactory::Label("Title", content, "TOVO", 84, {0.5f, 1}, {0, -168}, {360, 96}, P::Accent, TextAlign::Center, true);
  header->nowPlayingTxt =
      UIFactory::Label("NowPlaying", content, "NOW PLAYING", 22, {0.5f, 1}, {0, -226}, {360, 28}, P::SoftText);
  header->nowPlayingTxt->gameObject()->SetActive(false);
  header->songNameTxt =
      UIFactory::Label("SongName", content, "", 34, {0.5f, 1}, {0, -262}, {560, 44}, P::Pink, TextAlign::Center, true);
  header->songNameTxt->minFontSize = 26;
  header->songNameTxt->ellipsis = true;

  // The free-coins button stands here, right of the title and under the gift button.
  header->rewardTransform = UIFactory::Rect("RewardAnchor", content, {1, 1}, {-110, -190}, {10, 10});
  return header;
}

}  // namespace tovo
