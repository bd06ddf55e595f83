#include "ui/UIRateUs.h"

#include <optional>

#include "data/DateTime.h"
#include "data/StoredDate.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/plugin/WebPage.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Random.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UITweens.h"
#include "ui/UIToast.h"
#include "gameplay/SpriteManager.h"
#include "ui/UIFactory.h"
#include "ui/UIManager.h"

namespace tovo {

UIRateUs* UIRateUs::instance = nullptr;

void UIRateUs::Awake() { instance = this; }

void UIRateUs::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void UIRateUs::Start() {
  if (background) {
    background->SetAlpha(0);
    background->gameObject()->SetActive(false);
  }
  if (content) {
    content->SetAnchoredPosition({0, 1200});
    content->gameObject()->SetActive(false);
  }
}

bool UIRateUs::MayOpenByItself() const {
  if (!isAuto || engine::PlayerPrefs::GetInt(kVotedKey, 0) != 0) return false;
  if (UIManager::instance && UIManager::instance->IsFirstLaunch()) return false;
  const std::string last = engine::PlayerPrefs::GetString(kLastShownKey, "");
  if (last.empty()) return true;
  const std::optional<DateTime> at = StoredDate::Read(last);
  // A stored text that is no date counts as none; a time ahead of the clock (it went
  // back) waits until the clock has passed it.
  if (!at) return true;
  if (*at > DateTime::Now()) return false;
  return (DateTime::Now() - *at).TotalDays() >= daysBetween;
}

void UIRateUs::DOShow(int state) {
  if (!instance) return;
  switch (state) {
    case 0:
    case 1: {
      const float chance = state == 0 ? instance->appearRateAtStart : instance->appearRateAtIdle;
      const float r = engine::Random::value();
      if (r <= chance && instance->MayOpenByItself()) {
        // It waits for a bare menu rather than cover anything.
        instance->waiting_ = true;
        instance->quietFor_ = 0;
      }
      break;
    }
    default:
      // The back key no longer asks for a rating; the settings row asks on demand, and
      // once the player has rated it takes them to the page again (never the back key).
      if (state != 2 && engine::PlayerPrefs::GetInt(kVotedKey, 0) == kVotedRated) {
        instance->OpenPage(false);
      } else {
        instance->Show();
      }
      break;
  }
}

void UIRateUs::Update() {
  if (page_) PageUpdate();
  if (!waiting_) return;
  // A chance belongs to the menu visit it was drawn on, or to the start-up that leads to it.
  const UIState state = UIManager::State();
  if (state != UIState::IDLE && state != UIState::INIT && state != UIState::NONE) {
    waiting_ = false;
    return;
  }
  if (!UIManager::IsMenuBare() || isShowing) {
    quietFor_ = 0;
    return;
  }
  quietFor_ += engine::Time::unscaledDeltaTime();
  if (quietFor_ < quietSeconds) return;
  // Asked once, when the wait is over: an answer given from the settings row meanwhile
  // still ends the asking.
  if (MayOpenByItself()) {
    ShowByItself();
  } else {
    waiting_ = false;
  }
}

void UIRateUs::ShowByItself() {
  waiting_ = false;
  engine::PlayerPrefs::SetString(kLastShownKey, StoredDate::Write(DateTime::Now()));
  engine::PlayerPrefs::Save();
  engine::Log::Write("Rate prompt: opens by itself");
  Show();
}

void UIRateUs::Show() {
  if (isShowing || engine::PlayerPrefs::GetInt(kVotedKey, 0) == kVotedRated) return;
  waiting_ = false;
  if (background) {
    background->gameObject()->SetActive(true);
    engine::Tweens::Kill(background);
    engine::Tweens::DOFade(background, 0.3f, timeAnim);
  }
  if (content) {
    content->gameObject()->SetActive(true);
    engine::Tweens::Kill(content);
    engine::Tweens::DOAnchorPosY(content, 0, timeAnim);
  }
  isShowing = true;
}

void UIRateUs::Hide() {
  if (background) {
    engine::Tweens::Kill(background);
    engine::Tweens::DOFade(background, 0, timeAnim);
  }
  auto finish = [this] {
    if (content) content->gameObject()->SetActive(false);
    if (background) background->gameObject()->SetActive(false);
    isShowing = false;
    backPressed = false;
  };
  if (content) {
    engine::Tweens::Kill(content);
    engine::Tweens::DOAnchorPosY(content, 1200, timeAnim).OnComplete(finish);
  } else {
    engine::Tweens::DelayedCall(timeAnim, finish, false);
  }
}

void UIRateUs::Rate(bool happy) {
  Hide();
  isAuto = false;
  if (happy) {
    // The desktop's store page is the game's own page, in the player's browser; the
    // thanks (and "VOTED") wait until a browser has it.
    OpenPage(true);
    return;
  }
  UIToast::Log("Thank you!", 2);
}

void UIRateUs::OpenPage(bool answer) {
  if (page_) {
    pageIsAnswer_ |= answer;
    return;
  }
  pageIsAnswer_ = answer;
  page_ = engine::WebPage::Open(rateUrl);
  PageUpdate();
}

void UIRateUs::PageUpdate() {
  if (!page_->Done()) return;
  const engine::WebPage::Outcome outcome = page_->Result();
  page_.reset();
  if (!outcome.opened) {
    // Nothing is stored: the prompt and the settings row can try again.
    UIToast::Log("Could not open the page: " + outcome.error, 3);
    return;
  }
  if (!pageIsAnswer_) return;
  engine::PlayerPrefs::SetInt(kVotedKey, kVotedRated);
  engine::PlayerPrefs::Save();
  UIToast::Log("Thank you!", 2);
}

void UIRateUs::Never() {
  engine::PlayerPrefs::SetInt(kVotedKey, kVotedNever);
  engine::PlayerPrefs::Save();
  Hide();
  isAuto = false;
  UIToast::Log("We will not ask again.", 2);
}

}  // namespace tovo

namespace tovo {

UIRateUs* UIRateUs::Build(engine::RectTransform* canvas) {
  engine::RectTransform* root = UIFactory::Fill("UIRateUs", canvas);
  auto* prompt = root->gameObject()->AddComponent<UIRateUs>();
  prompt->background = UIFactory::SolidFill("Backdrop", root, {0, 0, 0, 1});
  engine::RectTransform* card = UIFactory::Rect("Card", root, {0.5f, 0.5f}, {0, 0}, {600, 560});
  prompt->content = card;
  // An opaque card: the song list must not show through the question. A solid fill
  // inside the panel's rim, then the rim itself, both stretched by their slices.
  engine::UIImage* fill = UIFactory::Image("Fill", card, "White_Rounded", {0.5f, 0.5f}, {0, 0}, {600 - 32, 560 - 32},
                                           {0.11f, 0.06f, 0.24f, 1});
  fill->type = engine::UIImage::Type::Sliced;
  engine::UIImage* panel = UIFactory::Image("Frame", card, "Panel", {0.5f, 0.5f}, {0, 0}, {600, 560});
  panel->type = engine::UIImage::Type::Sliced;
  panel->raycastTarget = false;
  UIFactory::Label("Title", card, "Enjoying Tovo?", 50, {0.5f, 1.0f}, {0, -80}, {540, 70}, UIFactory::Palette::Text,
                   engine::TextAlign::Center, true);
  for (int i = 0; i < 5; ++i) {
    UIFactory::Image("Star" + std::to_string(i), card, "Star-yellow", {0.5f, 1.0f},
                     {static_cast<float>(i - 2) * 90.0f, -180}, {76, 76});
  }
  UIFactory::Label("Body", card, "A few stars help other players find the game.", 30, {0.5f, 0.5f}, {0, 10},
                   {520, 80}, UIFactory::Palette::SoftText);
  UIFactory::Button("RateButton", card, "Button_Pill_Green", {0.5f, 0.0f}, {0, 170}, {420, 96},
                    [prompt] { prompt->Rate(true); }, "RATE NOW", 36);
  UIFactory::Button("LaterButton", card, "Button_Pill", {0.5f, 0.0f}, {-110, 60}, {200, 80},
                    [prompt] { prompt->Rate(false); }, "Not now", 30);
  UIFactory::Button("NeverButton", card, "Button_Pill", {0.5f, 0.0f}, {110, 60}, {200, 80},
                    [prompt] { prompt->Never(); }, "Never", 30);
  UIFactory::Button("CloseButton", card, "Close", {1.0f, 1.0f}, {-40, -40}, {64, 64}, [prompt] { prompt->Hide(); });
  return prompt;
}

}  // namespace tovo
