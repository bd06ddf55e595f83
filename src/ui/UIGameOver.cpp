#include "ui/UIGameOver.h"

#include <cmath>
#include <functional>

#include "data/Saturating.h"
#include "gameplay/GameCore.h"
#include "gameplay/SpriteManager.h"
#include "platform/ads/AdService.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/sound/SoundPlayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"
#include "ui/UIBase.h"
#include "ui/UIDeviceHint.h"
#include "ui/UIFactory.h"
#include "ui/UIManager.h"
#include "ui/UIToast.h"

namespace tovo {

namespace {

void SetActive(engine::GameObject* go, bool active) {
  if (go) go->SetActive(active);
}

void SetInteractable(engine::GameObject* go, bool interactable) {
  if (!go) return;
  if (auto* button = go->GetComponent<engine::Button>()) button->SetInteractable(interactable);
}

// A pill button, stretched without blurring its rounded ends.
engine::Button* Pill(const std::string& name, engine::RectTransform* parent, const char* sprite, engine::Vector2 at,
                     engine::Vector2 size, std::function<void()> onClick) {
  engine::Button* b = UIFactory::Button(name, parent, sprite, {0.5f, 0.5f}, at, size, std::move(onClick));
  b->gameObject()->GetComponent<engine::UIImage>()->type = engine::UIImage::Type::Sliced;
  return b;
}

engine::UIImage* Icon(const std::string& name, engine::RectTransform* parent, const char* sprite, engine::Vector2 at,
                      float size) {
  engine::UIImage* img = UIFactory::Image(name, parent, sprite, {0.5f, 0.5f}, at, {size, size});
  img->raycastTarget = false;
  return img;
}

engine::Text* Caption(const std::string& name, engine::RectTransform* parent, const std::string& text, float size,
                      engine::Vector2 at, engine::Vector2 box) {
  return UIFactory::Label(name, parent, text, size, {0.5f, 0.5f}, at, box, UIFactory::Palette::Text,
                          engine::TextAlign::Center, true);
}

void SetText(engine::Text* text, const std::string& value) {
  if (text) text->SetText(value);
}

// This run's stars, not the song's best: a run that fell early still gets its continue.
int RunStars() { return GameCore::runStar; }

void NoAdvertReady() {
  UIToast::Log("Video Ads is not valid!", 2);
  engine::Log::Write("Reward Ads is not valid!");
}

}  // namespace

// Adverts this screen asks for answer through their own callbacks; the service's events
// are never this screen's business, so it subscribes to none.
void UIGameOver::OnDisable() {
  // A continue is only worth something while this screen is up; coins earned by a
  // watched reward advert are the player's wherever the answer finds them.
  ForgetContinueAdvert();
  shareRoutine.Reset();
}

void UIGameOver::OnDestroy() {
  ForgetContinueAdvert();
  engine::AdService::Forget(rewardRequest_);
  rewardRequest_ = 0;
}

void UIGameOver::ForgetContinueAdvert() {
  engine::AdService::Forget(continueRequest_);
  continueRequest_ = 0;
}

void UIGameOver::Show(bool anim) {
  StopCooldown();
  // A continue asked for on an earlier showing is not one for this game over.
  ForgetContinueAdvert();
  auto song = UIManager::CurrentSong();
  const int star = RunStars();
  SetText(scoreTxt, std::to_string(UIManager::Score()));
  SetText(nameTxt, song ? song->name : std::string());

  const bool advertReady = engine::AdService::IsRewardedAdReady();
  // A reward of no coins is never offered.
  SetActive(rewardBtn, star >= 1 && advertReady);
  SetText(rewardTxt, "+" + std::to_string(SaturatingMul(star, rewardCoin)));
  isRewardClicked = rewardRequest_ != 0;

  SetActive(adsBtn, true);
  SetInteractable(adsBtn, advertReady);
  SetActive(coinBtn, true);
  SetInteractable(coinBtn, UIManager::GetUserData().money >= cooldownCoin);
  SetText(coinTxt, "-" + std::to_string(cooldownCoin));

  if (uiBase) {
    uiBase->Show(anim);
  } else {
    gameObject()->SetActive(true);
  }

  for (size_t i = 0; i < stars.size(); ++i) {
    if (!stars[i]) continue;
    stars[i]->SetSprite(SpriteManager::GetSprite(static_cast<int>(i) < star ? "Star-yellow" : "Star-black"));
  }

  if (star <= 2) {
    cooldownRoutine = StartCoroutine(Cooldown());
  } else {
    // No continue for a finished song: the results must be what shows, whatever an
    // earlier showing left behind (a coin continue leaves the continue panel up).
    ShowResults();
  }
}

void UIGameOver::Hide(bool anim, bool hidden) {
  if (uiBase) {
    uiBase->Hide(anim, hidden);
  } else if (hidden) {
    gameObject()->SetActive(false);
  }
}

bool UIGameOver::IsCountdownPaused() const {
  return engine::AdService::IsAdvertShowing() || continueRequest_ != 0;
}

engine::Coroutine UIGameOver::Cooldown() {
  SetActive(rebornPanel, true);
  SetActive(mainPanel, false);
  offerElapsed_ = 0;
  const float step = 0.1f;
  float t = cooldownTime;
  while (t > 0) {
    // Rounded half to even, the way the seconds have always read.
    SetText(cooldownTxt, std::to_string(static_cast<int>(std::nearbyint(t))));
    if (cooldownImg) cooldownImg->SetFillAmount(cooldownTime > 0 ? t / cooldownTime : 0);
    co_await engine::WaitForSeconds(step);
    // The offer is the player's time: an advert over it stops the clock, as a phone
    // advert pauses the app, and so does waiting for the continue advert's answer.
    while (IsCountdownPaused()) co_await engine::NextFrame();
    t -= step;
    offerElapsed_ += step;
  }
  ShowResults();
}

void UIGameOver::ShowResults() {
  SetActive(rebornPanel, false);
  SetActive(mainPanel, true);
}

void UIGameOver::StopCooldown() {
  if (cooldownRoutine) StopCoroutine(cooldownRoutine);
  cooldownRoutine.Reset();
}

void UIGameOver::BtnAds_OnClick() {
  engine::SoundPlayer::PlaySound(engine::SoundPlayer::Sfx::button);
  // The offer may have run out on the frame of the tap.
  if (!IsOfferOpen() || continueRequest_ != 0) return;
  SetActive(adsBtn, false);
  SetActive(coinBtn, false);
  continueRequest_ = engine::AdService::ShowRewardedAd([this](const engine::RewardedResult& r) {
    continueRequest_ = 0;
    if (r.outcome == engine::RewardedOutcome::Completed) {
      AdManager_RewardedAdCompleted(r.network, r.location);
    } else {
      AdManager_RewardedAdClosed();
    }
  });
  if (continueRequest_ == 0) NoAdvertReady();
}

void UIGameOver::BtnCoin_OnClick() {
  engine::SoundPlayer::PlaySound(engine::SoundPlayer::Sfx::button);
  UserData& user = UIManager::GetUserData();
  // The button is only tappable with enough coins; a stray call must not run the balance below zero.
  if (user.money < cooldownCoin) {
    engine::Log::Write("Continue refused: not enough coins");
    return;
  }
  StopCooldown();
  SetActive(adsBtn, false);
  SetActive(coinBtn, false);
  user.money -= cooldownCoin;
  user.Save();
  engine::Log::Write("Continue taken: coins");
  engine::AdService::NoteContinueTaken();
  UIManager::SetState(UIState::REBORN);
}

void UIGameOver::BtnReward_OnClick() {
  engine::SoundPlayer::PlaySound(engine::SoundPlayer::Sfx::button);
  SetActive(rewardBtn, false);
  if (rewardRequest_ != 0) return;
  // The amount is fixed when asked: the answer may come after the next run has begun.
  const int coins = SaturatingMul(RunStars(), rewardCoin);
  isRewardClicked = true;
  rewardRequest_ = engine::AdService::ShowRewardedAd([this, coins](const engine::RewardedResult& r) {
    rewardRequest_ = 0;
    isRewardClicked = false;
    if (r.outcome != engine::RewardedOutcome::Completed) return;
    UserData& user = UIManager::GetUserData();
    user.money = SaturatingAdd(user.money, coins);
    user.Save();
  });
  if (rewardRequest_ == 0) {
    isRewardClicked = false;
    NoAdvertReady();
  }
}

// The answer to this screen's own continue advert.
void UIGameOver::AdManager_RewardedAdCompleted(const std::string&, const std::string&) {
  // The player may have left for the menu while the answer was on its way.
  if (UIManager::State() != UIState::GAMEOVER) return;
  StopCooldown();
  engine::Log::Write("Continue taken: advert");
  engine::AdService::NoteContinueTaken();
  UIManager::SetState(UIState::REBORN);
}

void UIGameOver::AdManager_RewardedAdClosed() {
  // The continue offer ends with the advert.
  StopCooldown();
  ShowResults();
}

void UIGameOver::ButtonRestart_OnClick() {
  engine::SoundPlayer::PlaySound(engine::SoundPlayer::Sfx::button);
  UIManager::SetState(UIState::RESTART);
}

void UIGameOver::ButtonMenu_OnClick() {
  engine::SoundPlayer::PlaySound(engine::SoundPlayer::Sfx::button);
  UIManager::BackFromGame();
}

void UIGameOver::ButtonShare_OnClick() {
  UIToast::Log("In processing. Please wait a minute.", 1);
  if (shareRoutine || !UIManager::instance) return;
  shareRoutine = StartCoroutine(UIManager::instance->TakeSSAndShare());
}

UIGameOver* UIGameOver::Build(engine::RectTransform* canvas) {
  using engine::TextAlign;
  using P = UIFactory::Palette;
  engine::RectTransform* root = UIFactory::Fill("UIGameOver", canvas);
  // It waits one screen higher, so its first showing slides in like every later one.
  root->SetAnchoredPosition({0, 1280});
  auto* base = root->gameObject()->AddComponent<UIBase>();
  base->rect = root;
  base->timeAnimation = 0.5f;
  base->startHidden = true;
  auto* screen = root->gameObject()->AddComponent<UIGameOver>();
  screen->uiBase = base;

  // The run stays faintly visible behind; the shade takes every touch.
  UIFactory::SolidFill("Shade", root, {0.02f, 0.0f, 0.08f, 0.78f});

  UIFactory::Label("Caption", root, "SCORE", 34, {0.5f, 0.5f}, {0, 520}, {400, 44}, P::SoftText, TextAlign::Center,
                   true);
  screen->scoreTxt =
      UIFactory::Label("Score", root, "0", 170, {0.5f, 0.5f}, {0, 410}, {660, 180}, P::Text, TextAlign::Center, true);
  screen->nameTxt =
      UIFactory::Label("Name", root, "", 42, {0.5f, 0.5f}, {0, 290}, {620, 56}, P::Accent, TextAlign::Center, true);
  screen->nameTxt->minFontSize = 32;
  screen->nameTxt->ellipsis = true;
  const float starX[3] = {-120, 0, 120};
  const float starY[3] = {190, 208, 190};
  for (int i = 0; i < 3; ++i) {
    screen->stars[static_cast<size_t>(i)] =
        Icon("Star" + std::to_string(i + 1), root, "Star-black", {starX[i], starY[i]}, i == 1 ? 112.0f : 96.0f);
  }

  // --- the continue offer ---
  engine::UIImage* rebornCard = UIFactory::Image("RebornPanel", root, "Panel", {0.5f, 0.5f}, {0, -200}, {600, 600});
  rebornCard->type = engine::UIImage::Type::Sliced;
  engine::RectTransform* reborn = rebornCard->rectTransform();
  screen->rebornPanel = reborn->gameObject();
  UIFactory::Label("Title", reborn, "CONTINUE?", 54, {0.5f, 1}, {0, -70}, {520, 70}, P::Gold, TextAlign::Center, true);
  Icon("RingBack", reborn, "Ring", {0, 40}, 250)->SetColor({1, 1, 1, 0.16f});
  engine::UIImage* ring = Icon("Countdown", reborn, "Ring", {0, 40}, 250);
  ring->SetColor(P::Pink);
  ring->type = engine::UIImage::Type::Filled;
  ring->fillMethod = engine::FillMethod::Radial360;
  screen->cooldownImg = ring;
  screen->cooldownTxt = Caption("Seconds", reborn, "5", 110, {0, 40}, {200, 140});

  engine::Button* ads = Pill("AdsButton", reborn, "Button_Pill_Green", {-136, -185}, {250, 100},
                             [screen] { screen->BtnAds_OnClick(); });
  screen->adsBtn = ads->gameObject();
  Icon("Video", ads->rectTransform(), "video", {-62, 0}, 60);
  Caption("Free", ads->rectTransform(), "FREE", 38, {36, 0}, {120, 60});

  engine::Button* coins = Pill("CoinButton", reborn, "Button_Pill", {136, -185}, {250, 100},
                               [screen] { screen->BtnCoin_OnClick(); });
  screen->coinBtn = coins->gameObject();
  Icon("Coin", coins->rectTransform(), "Coin", {-62, 2}, 60);
  screen->coinTxt = Caption("Price", coins->rectTransform(), "-10", 40, {36, 0}, {120, 60});

  // --- the results ---
  engine::RectTransform* results = UIFactory::Rect("MainPanel", root, {0.5f, 0.5f}, {0, -200}, {600, 600});
  screen->mainPanel = results->gameObject();
  engine::Button* reward = Pill("RewardButton", results, "Button_Pill_Green", {0, 190}, {440, 120},
                                [screen] { screen->BtnReward_OnClick(); });
  screen->rewardBtn = reward->gameObject();
  Icon("Video", reward->rectTransform(), "video", {-130, 0}, 64);
  screen->rewardTxt = Caption("Amount", reward->rectTransform(), "+10", 52, {20, 0}, {150, 70});
  Icon("Coin", reward->rectTransform(), "Coin", {124, 2}, 66);

  engine::Button* restart = Pill("RestartButton", results, "Button_Pill", {0, 40}, {440, 120},
                                 [screen] { screen->ButtonRestart_OnClick(); });
  Icon("Play", restart->rectTransform(), "Play", {-130, 0}, 58);
  Caption("Restart", restart->rectTransform(), "RESTART", 46, {30, 0}, {260, 70});

  engine::Button* menu = UIFactory::Button("MenuButton", results, "Button_Round", {0.5f, 0.5f}, {-90, -120},
                                           {120, 120}, [screen] { screen->ButtonMenu_OnClick(); });
  Icon("Songs", menu->rectTransform(), "Music Item", {0, 4}, 62);
  UIFactory::Label("MenuLabel", results, "MENU", 26, {0.5f, 0.5f}, {-90, -204}, {160, 36}, P::SoftText,
                   TextAlign::Center, true);
  engine::Button* share = UIFactory::Button("ShareButton", results, "Button_Round", {0.5f, 0.5f}, {90, -120},
                                            {120, 120}, [screen] { screen->ButtonShare_OnClick(); });
  share->gameObject()->GetComponent<engine::UIImage>()->SetColor({0.55f, 0.75f, 1.0f, 1});
  Icon("Picture", share->rectTransform(), "Star-yellow", {0, 2}, 64);
  UIFactory::Label("ShareLabel", results, "SHARE", 26, {0.5f, 0.5f}, {90, -204}, {160, 36}, P::SoftText,
                   TextAlign::Center, true);
  engine::Text* how = UIFactory::Label("DeviceHint", root, "", 26, {0.5f, 0.5f}, {0, -560}, {640, 40}, P::SoftText);
  auto* hint = how->gameObject()->AddComponent<UIDeviceHint>();
  hint->text = how;
  hint->keys = "Arrows choose \u00b7 Return presses \u00b7 Escape: menu";
  hint->pad = "D-pad chooses \u00b7 A presses \u00b7 B: menu";
  screen->rebornPanel->SetActive(false);
  return screen;
}

}  // namespace tovo
