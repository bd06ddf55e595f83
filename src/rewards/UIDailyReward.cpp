#include "rewards/UIDailyReward.h"

#include <string>

#include "data/Saturating.h"
#include "data/StoredDate.h"
#include "platform/engine/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/engine/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"
#include "rewards/DayItemView.h"
#include "ui/UIBase.h"
#include "ui/UIFactory.h"
#include "ui/UIManager.h"
#include "ui/UIWorld.h"

namespace tovo {

namespace {

constexpr int kTopRowDays = 3;
constexpr float kDaySpacing = 200;

void SetActive(engine::GameObject* go, bool active) {
  if (go) go->SetActive(active);
}

}  // namespace

void UIDailyReward::Awake() {
  pool_.SetHolder(transform());
  pool_.CreatePool(&dayItemViewTemplate, kDays);
  items.clear();
  currentClaimValid = 0;
  const int claimed = engine::PlayerPrefs::GetInt(ClaimDayIndexPPK, 0);
  // Only the day of the week counts, not the date.
  if (claimed >= kDays || GetClaimTime().DayOfWeek() == DateTime::Now().DayOfWeek()) {
    gameObject()->SetActive(false);
    return;
  }
  gameObject()->SetActive(true);
  SetActive(starParticle, false);
  StartCoroutine(OpenLater());
}

void UIDailyReward::Start() {
  const int claimed = engine::PlayerPrefs::GetInt(ClaimDayIndexPPK, 0);
  for (int i = 0; i < kDays; ++i) {
    const bool top = i < kTopRowDays;
    engine::RectTransform* row = top ? panelItemTop : panelItemBottom;
    engine::GameObject* go = pool_.Spawn(&dayItemViewTemplate, row ? row->transform() : transform(), {});
    DayItemView* day = go ? go->GetComponent<DayItemView>() : nullptr;
    if (!day) continue;
    // Each row is centred: three days above, two below.
    const int inRow = top ? i : i - kTopRowDays;
    const int rowCount = top ? kTopRowDays : kDays - kTopRowDays;
    const float x = (static_cast<float>(inRow) - static_cast<float>(rowCount - 1) * 0.5f) * kDaySpacing;
    engine::RectTransform::Of(go)->SetAnchoredPosition({x, 0});
    day->SetData(i >= claimed, "DAY " + std::to_string(i + 1), DayCoins(i + 1));
    items.push_back(day);
    if (i >= claimed && currentClaimValid == 0) currentClaimValid = i + 1;
  }
}

engine::Coroutine UIDailyReward::OpenLater() {
  co_await engine::WaitForSecondsRealtime(3);
  // A player who picked a song within those seconds is loading or playing it: the panel
  // would cover the level and take its touches, so it waits for the menu.
  while (UIManager::State() != UIState::IDLE) co_await engine::WaitForSecondsRealtime(0.25);
  if (uiBase) uiBase->Show(true);
  isOpen_ = true;
  engine::Log::Format("Daily reward: day {} is up to be claimed", currentClaimValid);
  MarkClaimable();
}

bool UIDailyReward::IsPending() const { return !isOpen_ && gameObject()->activeInHierarchy(); }

void UIDailyReward::MarkClaimable() {
  if (!starParticle || currentClaimValid < 1 || currentClaimValid > static_cast<int>(items.size())) return;
  starParticle->SetActive(true);
  auto* cell = engine::RectTransform::Of(items[static_cast<size_t>(currentClaimValid - 1)]->gameObject());
  UIWorld::Place(engine::RectTransform::Of(starParticle), UIWorld::PositionOf(cell));
}

void UIDailyReward::btnClaim_OnClick() {
  if (currentClaimValid >= 1 && currentClaimValid <= static_cast<int>(items.size())) {
    const int day = currentClaimValid;
    items[static_cast<size_t>(day - 1)]->Claim();
    // The coins and the claim they use up go to the store in one transaction.
    UserData& user = UIManager::GetUserData();
    user.money = SaturatingAdd(user.money, DayCoins(day));
    user.Write();
    StoreNextClaim(DateTime::Now(), day);
    engine::Log::Format("Daily reward: day {} claimed, {} coins", day, DayCoins(day));
    // One claim per opening, however often the button is tapped before the panel leaves.
    currentClaimValid = 0;
    SetActive(starParticle, false);
  }
  isOpen_ = false;
  StartCoroutine(CloseLater());
}

engine::Coroutine UIDailyReward::CloseLater() {
  co_await engine::WaitForSecondsRealtime(0.5);
  if (uiBase) {
    uiBase->Hide(true, true);
  } else {
    gameObject()->SetActive(false);
  }
}

void UIDailyReward::StoreNextClaim(DateTime time, int dayIndex) {
  engine::PlayerPrefs::SetInt(ClaimDayIndexPPK, dayIndex);
  engine::PlayerPrefs::SetString(ClaimTimePPK, StoredDate::Write(time));
  engine::PlayerPrefs::Save();
}

DateTime UIDailyReward::GetClaimTime() const {
  const DateTime dayBefore = DateTime::Now().AddDays(-1);
  std::string text = engine::PlayerPrefs::GetString(ClaimTimePPK, "");
  if (text.empty()) return dayBefore;
  // A stored text that is not a date reads as no claim, so the reward is never lost to it.
  return StoredDate::Read(text).value_or(dayBefore);
}

UIDailyReward* UIDailyReward::Build(engine::RectTransform* canvas) {
  using engine::TextAlign;
  using P = UIFactory::Palette;
  engine::RectTransform* root = UIFactory::Fill("UIDailyReward", canvas);
  // Built asleep: the panel makes up its mind when it wakes, with every part in place.
  root->gameObject()->SetActive(false);
  // It waits one screen higher and slides down when it opens.
  root->SetAnchoredPosition({0, 1280});
  auto* base = root->gameObject()->AddComponent<UIBase>();
  base->rect = root;
  base->timeAnimation = 0.6f;
  auto* panel = root->gameObject()->AddComponent<UIDailyReward>();
  panel->uiBase = base;

  UIFactory::SolidFill("Shade", root, {0.02f, 0.0f, 0.08f, 0.72f});
  engine::UIImage* card = UIFactory::Image("Card", root, "Panel", {0.5f, 0.5f}, {0, 0}, {680, 900});
  card->type = engine::UIImage::Type::Sliced;
  engine::RectTransform* cardRt = card->rectTransform();
  UIFactory::Label("Title", cardRt, "DAILY REWARD", 58, {0.5f, 1}, {0, -84}, {600, 76}, P::Gold, TextAlign::Center,
                   true);
  UIFactory::Label("Hint", cardRt, "Come back every day for more coins!", 28, {0.5f, 1}, {0, -148}, {600, 40},
                   P::SoftText);

  panel->panelItemTop = UIFactory::Rect("PanelItemTop", cardRt, {0.5f, 0.5f}, {0, 130}, {620, DayItemView::kHeight});
  panel->panelItemBottom =
      UIFactory::Rect("PanelItemBottom", cardRt, {0.5f, 0.5f}, {0, -112}, {620, DayItemView::kHeight});
  panel->dayItemViewTemplate = engine::Prefab([](engine::Transform* parent) -> engine::GameObject* {
    return DayItemView::Build(parent)->gameObject();
  });

  // The marker over the claimable day: a soft glow and a turning star on the card's corner.
  engine::RectTransform* marker =
      UIFactory::Rect("StarParticle", cardRt, {0.5f, 0.5f}, {0, 0}, {DayItemView::kWidth, DayItemView::kHeight});
  UIFactory::Image("Glow", marker, "Glow", {0.5f, 0.5f}, {0, 0}, {330, 370}, {1.0f, 0.85f, 0.35f, 0.38f})
      ->raycastTarget = false;
  engine::UIImage* star =
      UIFactory::Image("Star", marker, "Star-yellow", {0.5f, 0.5f}, {DayItemView::kWidth * 0.5f - 14,
                                                                     DayItemView::kHeight * 0.5f - 14}, {72, 72});
  star->raycastTarget = false;
  engine::Tweens::DOLocalRotate(star->transform(), {0, 0, -360}, 4.0f)
      .SetEase(engine::Ease::Linear)
      .SetLoops(-1, engine::LoopType::Incremental);
  panel->starParticle = marker->gameObject();

  engine::Button* claim = UIFactory::Button("ClaimButton", cardRt, "Button_Pill_Green", {0.5f, 0}, {0, 96},
                                            {320, 104}, [panel] { panel->btnClaim_OnClick(); }, "CLAIM", 44);
  claim->gameObject()->GetComponent<engine::UIImage>()->type = engine::UIImage::Type::Sliced;

  root->gameObject()->SetActive(true);
  return panel;
}

}  // namespace tovo
