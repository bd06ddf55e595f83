#include "rewards/RewardManager.h"

#include <algorithm>

#include "data/DateTime.h"
#include "data/Saturating.h"
#include "data/StoredDate.h"
#include "platform/ads/AdService.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/sound/SoundPlayer.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UITweens.h"
#include "ui/UIFactory.h"
#include "ui/UIMainHeaderView.h"
#include "ui/UIManager.h"
#include "ui/UIToast.h"
#include "ui/UIWorld.h"

namespace tovo {

void RewardManager::OnDestroy() {
  engine::AdService::Forget(request_);
  request_ = 0;
}

void RewardManager::Start() {
  minY = UIWorld::FromCanvasPixel(UIManager::ScreenWidth(), 0).y;
  DateTime now = DateTime::Now();
  DateTime stepTime = StoredDate::Read(engine::PlayerPrefs::GetString(NextRewardTimePPK, "")).value_or(now);
  // The step starts over on a new day of the week.
  rewardIndex = stepTime.DayOfWeek() == now.DayOfWeek() ? engine::PlayerPrefs::GetInt(RewardIndexPPK, 0) : 0;
  // A negative step never comes from here; it counts as the first.
  rewardIndex = std::max(rewardIndex, 0);
  ShowAmount();
  rewardCheckElapsed = 0;
  IsRewardedAdReady = false;
  SetButtonVisible(false);
}

void RewardManager::LateUpdate() {
  if (UIManager::State() != UIState::IDLE) return;
  rewardCheckElapsed += engine::Time::deltaTime();
  if (rewardCheckElapsed > rewardCheckInterval && !IsRewardedAdReady) {
    IsRewardedAdReady = engine::AdService::IsRewardedAdReady();
    SetButtonVisible(IsRewardedAdReady);
    rewardCheckElapsed = 0;
  }
  // Follows the header's anchor, but never closer than half a unit to the top of the screen.
  auto* rt = engine::RectTransform::Of(gameObject());
  engine::Vector3 at = UIWorld::PositionOf(rt);
  if (!homeKnown_) {
    homeX_ = at.x;
    homeKnown_ = true;
  }
  const float top = minY - 0.5f;
  const float anchorY = UIMainHeaderView::GetRewardAnchor().y;
  at.y = std::min(anchorY, top);
  // Held at the top while the list scrolls under it, it stands in the middle, over the
  // rows' names: the play buttons down the right-hand side stay free to tap.
  at.x = anchorY > top ? UIWorld::FromCanvasPixel(360, 0).x : homeX_;
  UIWorld::Place(rt, at);
}

int RewardManager::CurrentAmount() const {
  if (rewardValues.empty()) return 0;
  const int n = static_cast<int>(rewardValues.size());
  return rewardValues[static_cast<size_t>(((rewardIndex % n) + n) % n)];
}

void RewardManager::ShowAmount() {
  if (rewardTxt) rewardTxt->SetText("+" + std::to_string(CurrentAmount()));
}

void RewardManager::SetButtonVisible(bool visible) {
  if (rewardBtn) rewardBtn->SetActive(visible);
}

void RewardManager::BtnReward_OnClick() {
  engine::SoundPlayer::PlaySound(engine::SoundPlayer::Sfx::button);
  ShowRewardedAd();
}

// It subscribes to no advert event: its advert answers through its own callback, and
// other screens' adverts pay nothing here.
void RewardManager::ShowRewardedAd() {
  if (!engine::AdService::IsRewardedAdReady()) {
    UIToast::Log("Video Ads is not valid!", 2);
    return;
  }
  if (request_ != 0) return;
  IsRewardBtnClicked = true;
  request_ = engine::AdService::ShowRewardedAd([this](const engine::RewardedResult& r) {
    request_ = 0;
    if (r.outcome == engine::RewardedOutcome::Completed) {
      AdManager_RewardedAdCompleted(r.network, r.location);
    } else {
      AdManager_RewardedAdClosed();
    }
  });
  if (request_ == 0) {
    IsRewardBtnClicked = false;
    UIToast::Log("Video Ads is not valid!", 2);
    return;
  }
  IsRewardedAdReady = false;
  SetButtonVisible(false);
}

// Called only for the advert this button asked for.
void RewardManager::AdManager_RewardedAdCompleted(const std::string&, const std::string&) {
  if (!IsRewardBtnClicked) return;
  UserData& user = UIManager::GetUserData();
  // The coins and the step they use up go to the store in one transaction.
  user.money = SaturatingAdd(user.money, CurrentAmount());
  user.Write();
  const int last = std::max(static_cast<int>(rewardValues.size()) - 1, 0);
  rewardIndex = std::min(rewardIndex + 1, last);
  ShowAmount();
  engine::PlayerPrefs::SetInt(RewardIndexPPK, rewardIndex);
  // The step belongs to this day; the next launch on another day starts it over.
  engine::PlayerPrefs::SetString(NextRewardTimePPK, StoredDate::Write(DateTime::Now()));
  engine::PlayerPrefs::Save();
  if (showLater_) StopCoroutine(showLater_);
  showLater_ = StartCoroutine(ShowButtonLater());
  IsRewardBtnClicked = false;
}

engine::Coroutine RewardManager::ShowButtonLater() {
  co_await engine::WaitForSecondsRealtime(3);
  SetButtonVisible(true);
}

void RewardManager::AdManager_RewardedAdClosed() {
  // A skipped advert leaves nothing waiting: the next one is asked for afresh.
  IsRewardBtnClicked = false;
  SetButtonVisible(true);
}

RewardManager* RewardManager::Build(engine::RectTransform* parent) {
  using P = UIFactory::Palette;
  // The holder stays put in x; its height follows the header. It stands under the
  // header's gift button, where the header keeps the anchor.
  engine::RectTransform* holder = UIFactory::Rect("RewardManager", parent, {1, 1}, {-110, -190}, {184, 76});
  auto* manager = holder->gameObject()->AddComponent<RewardManager>();
  engine::RectTransform* buttonRoot = UIFactory::Rect("RewardButton", holder, {0.5f, 0.5f}, {0, 0}, {184, 76});
  // A slow glow behind the pill draws the eye without getting in the way.
  engine::UIImage* glow =
      UIFactory::Image("Glow", buttonRoot, "Glow", {0.5f, 0.5f}, {0, 0}, {260, 150}, {0.55f, 1.0f, 0.7f, 0.25f});
  glow->raycastTarget = false;
  engine::Tweens::DOFade(glow, 0.7f, 0.9f).SetEase(engine::Ease::InOutSine).SetLoops(-1, engine::LoopType::Yoyo);
  engine::Button* button = UIFactory::Button("Pill", buttonRoot, "Button_Pill_Green", {0.5f, 0.5f}, {0, 0}, {184, 76},
                                             [manager] { manager->BtnReward_OnClick(); });
  button->gameObject()->GetComponent<engine::UIImage>()->type = engine::UIImage::Type::Sliced;
  engine::RectTransform* buttonRt = button->rectTransform();
  UIFactory::Image("Coin", buttonRt, "Coin", {0, 0.5f}, {42, 2}, {54, 54})->raycastTarget = false;
  manager->rewardTxt = UIFactory::Label("Amount", buttonRt, "+20", 38, {0, 0.5f}, {118, 0}, {100, 56}, P::Text,
                                        engine::TextAlign::Center, true);
  manager->rewardBtn = buttonRoot->gameObject();
  manager->rewardBtn->SetActive(false);
  return manager;
}

}  // namespace tovo
