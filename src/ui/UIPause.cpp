/*
 * Freezes a run and brings it back, driving the state held by UIManager, the engine's time scale
 * and the music together. Update polls the P key, lost focus and a lost pad, while BackKey and the
 * panel's buttons come in from outside; they meet in Pause, Resume and Leave. UIManager's state
 * and countRoutine_ are read as a pair: the state stays PAUSE while the count-in runs, so
 * countingIn() tells an open panel from a count in progress. CountIn hands control back to PLAY at
 * its end, and Leave clears up before the caller sets another state.
 */
#include "ui/UIPause.h"

#include <algorithm>
#include <string>

#include "gameplay/GameCore.h"
#include "gameplay/PlayerManager.h"
#include "gameplay/SpectrumHelper.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/sound/SoundPlayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"
#include "ui/UIBase.h"
#include "ui/UIDeviceHint.h"
#include "ui/UIFactory.h"
#include "ui/UIManager.h"

namespace tovo {

UIPause* UIPause::instance = nullptr;

void UIPause::Awake() { instance = this; }

void UIPause::OnDestroy() {
  // An instance that has already been replaced must not wipe the pointer to its successor.
  if (instance == this) instance = nullptr;
}

void UIPause::Update() {
  using engine::Input;
  using engine::Key;
  // Escape reaches BackKey through the screen flow's back key, which closes any panel
  // over the run first.
  const bool toggle = Input::GetKeyDown(Key::P);
  switch (UIManager::State()) {
    case UIState::PLAY:
      // A pad pulled out mid-run leaves the player without controls: the run waits.
      if (toggle || Input::FocusLost() || Input::PadLost()) Pause();
      break;
    case UIState::PAUSE:
      // During the count-in P means stop, not resume, and losing focus or the pad stops it too.
      // With the panel open, those losses change nothing and P alone is looked at here.
      if (countingIn()) {
        // Not ready after all: back to the panel.
        if (toggle || Input::FocusLost() || Input::PadLost()) Pause();
      } else if (toggle) {
        Resume();
      }
      break;
    case UIState::PREPLAY:
      break;
    default:
      // Whatever left the pause (a menu or restart from elsewhere) gets time going again.
      if (engine::Time::timeScale() == 0.0f) engine::Time::SetTimeScale(1.0f);
      break;
  }
}

bool UIPause::TakesBackKey() const {
  // These are the same states that BackKey acts on. A state added to one must be added to the
  // other, or the key is claimed without effect or not claimed at all.
  const UIState state = UIManager::State();
  return state == UIState::PLAY || state == UIState::PAUSE || state == UIState::PREPLAY;
}

void UIPause::BackKey() {
  switch (UIManager::State()) {
    case UIState::PLAY:
      Pause();
      break;
    case UIState::PAUSE:
      if (countingIn()) {
        Pause();
      } else {
        Resume();
      }
      break;
    case UIState::PREPLAY:
      UIManager::BackFromGame();
      break;
    default:
      break;
  }
}

void UIPause::Pause() {
  const UIState state = UIManager::State();
  // PAUSE is let through as well as PLAY, because a running count-in is cancelled by calling Pause
  // again.
  if (state != UIState::PLAY && state != UIState::PAUSE) return;
  if (countRoutine_) {
    StopCoroutine(countRoutine_);
    countRoutine_.Reset();
  }
  if (countIn) countIn->SetActive(false);
  // The freeze belongs to the step from PLAY alone. When a count-in is cancelled, time and music
  // are still stopped, since CountIn restarts them only after its last wait, so just the panel has
  // to come back.
  if (state == UIState::PLAY) {
    engine::Log::Write("Run paused");
    engine::Time::SetTimeScale(0.0f);
    if (SpectrumHelper::instance) SpectrumHelper::instance->PauseMusic();
    UIManager::SetState(UIState::PAUSE);
  }
  if (uiBase) uiBase->Show(false);
}

void UIPause::Resume() {
  // The countingIn() test keeps a second press from starting another count beside the first and
  // losing the handle to it.
  if (UIManager::State() != UIState::PAUSE || countingIn()) return;
  if (uiBase) uiBase->Hide(false, true);
  countRoutine_ = StartCoroutine(CountIn());
}

engine::Coroutine UIPause::CountIn() {
  // The clicks come a hop apart and the run restarts so that the next landing falls
  // where a fourth click would.
  float beat = 0.5f, toLanding = 0.5f;
  // Without a player, a current state or a positive speed there is nothing to divide by, so both
  // times stay at 0.5. The waits are then 0.5, 0.5 and 0 seconds, and the run restarts right at
  // the third click.
  if (PlayerManager* player = GameCore::Player(); player && player->currState && player->offsetSpeed > 0) {
    const float duration = player->currState->duration;
    if (duration > 0) {
      beat = duration / player->offsetSpeed;
      // Example: duration 0.4, offsetSpeed 0.8 and jumpElapsed 0.1 give a beat of 0.5 and 0.375
      // seconds left to the landing. Clicks fall at 0, 0.5 and 1.0, the last wait is 0.125, and
      // the run restarts at 1.125 and lands at 1.5, one beat after the third click.
      toLanding = std::max(duration - player->jumpElapsed, 0.0f) / player->offsetSpeed;
    }
  }
  beat = std::clamp(beat, minBeat, maxBeat);
  // Clamping may have made the beat shorter than the time left, so this cap keeps the last wait
  // from going below zero.
  toLanding = std::min(toLanding, beat);
  if (countIn) countIn->SetActive(true);
  for (int n = 3; n >= 1; --n) {
    if (countTxt) countTxt->SetText(std::to_string(n));
    engine::SoundPlayer::PlaySound(engine::SoundPlayer::Sfx::button);
    // The wait has to run on real time: the time scale is 0 here, and a scaled wait would not end.
    co_await engine::WaitForSecondsRealtime(n > 1 ? beat : beat - toLanding);
  }
  if (countIn) countIn->SetActive(false);
  // The handle is emptied before the state turns to PLAY, so a Pause() during the run that follows
  // finds no finished count to stop.
  countRoutine_.Reset();
  engine::Log::Write("Run resumed");
  engine::Time::SetTimeScale(1.0f);
  if (SpectrumHelper::instance) SpectrumHelper::instance->ResumeMusic();
  UIManager::SetState(UIState::PLAY);
}

// Used by Restart and Menu. The music is stopped rather than resumed, and the state is left at
// PAUSE for the caller to change straight afterwards. A count-in may still be running, as the
// state is PAUSE then too, so it is ended first.
void UIPause::Leave() {
  if (countRoutine_) {
    StopCoroutine(countRoutine_);
    countRoutine_.Reset();
  }
  if (countIn) countIn->SetActive(false);
  if (uiBase) uiBase->Hide(false, true);
  engine::Time::SetTimeScale(1.0f);
  if (SpectrumHelper::instance) SpectrumHelper::instance->StopMusic();
}

void UIPause::ButtonResume_OnClick() {
  engine::SoundPlayer::PlaySound(engine::SoundPlayer::Sfx::button);
  Resume();
}

void UIPause::ButtonRestart_OnClick() {
  if (UIManager::State() != UIState::PAUSE) return;
  engine::SoundPlayer::PlaySound(engine::SoundPlayer::Sfx::button);
  Leave();
  UIManager::SetState(UIState::RESTART);
}

void UIPause::ButtonMenu_OnClick() {
  if (UIManager::State() != UIState::PAUSE) return;
  engine::SoundPlayer::PlaySound(engine::SoundPlayer::Sfx::button);
  Leave();
  UIManager::BackFromGame();
}

UIPause* UIPause::Build(engine::RectTransform* canvas) {
  using engine::TextAlign;
  using P = UIFactory::Palette;
  // The component and the count live on the holder, beside the panel's root. Resume hides the
  // panel before the count appears, so the count must not be a child of that root.
  engine::RectTransform* holder = UIFactory::Fill("UIPauseHolder", canvas);
  auto* screen = holder->gameObject()->AddComponent<UIPause>();

  engine::RectTransform* root = UIFactory::Fill("UIPause", holder);
  auto* base = root->gameObject()->AddComponent<UIBase>();
  base->rect = root;
  base->startHidden = true;
  screen->uiBase = base;
  // The shade takes every touch, so nothing steers the frozen ball.
  UIFactory::SolidFill("Shade", root, {0.02f, 0.0f, 0.08f, 0.72f});
  engine::UIImage* card = UIFactory::Image("Card", root, "Panel", {0.5f, 0.5f}, {0, 0}, {560, 620});
  card->type = engine::UIImage::Type::Sliced;
  engine::RectTransform* cardRt = card->rectTransform();
  UIFactory::Label("Title", cardRt, "PAUSED", 64, {0.5f, 1}, {0, -90}, {460, 80}, P::Accent, TextAlign::Center, true);
  struct Row {
    const char* name;
    const char* sprite;
    const char* caption;
    float y;
    void (UIPause::*click)();
  };
  // The rows are 130 apart and the buttons 104 high, which leaves 26 between them.
  const Row rows[] = {{"ResumeButton", "Button_Pill_Green", "RESUME", 60, &UIPause::ButtonResume_OnClick},
                      {"RestartButton", "Button_Pill", "RESTART", -70, &UIPause::ButtonRestart_OnClick},
                      {"MenuButton", "Button_Pill", "MENU", -200, &UIPause::ButtonMenu_OnClick}};
  for (const Row& r : rows) {
    // Copied out of the row because the button's callback outlives the local array.
    auto click = r.click;
    engine::Button* b = UIFactory::Button(r.name, cardRt, r.sprite, {0.5f, 0.5f}, {0, r.y}, {380, 104},
                                          [screen, click] { (screen->*click)(); }, r.caption, 40);
    if (auto* image = b->gameObject()->GetComponent<engine::UIImage>()) image->type = engine::UIImage::Type::Sliced;
  }

  engine::Text* how = UIFactory::Label("DeviceHint", cardRt, "", 26, {0.5f, 0.5f}, {0, -350}, {560, 40}, P::SoftText);
  auto* hint = how->gameObject()->AddComponent<UIDeviceHint>();
  hint->text = how;
  hint->keys = "\u2191\u2193 choose \u00b7 Return presses \u00b7 Escape resumes";
  hint->pad = "D-pad chooses \u00b7 A presses \u00b7 B or Start resumes";

  engine::RectTransform* count = UIFactory::Rect("CountIn", holder, {0.5f, 0.5f}, {0, 80}, {400, 300});
  screen->countIn = count->gameObject();
  screen->countTxt = UIFactory::Label("Count", count, "3", 240, {0.5f, 0.5f}, {0, 0}, {400, 300}, P::Gold,
                                      TextAlign::Center, true);
  screen->countIn->SetActive(false);
  return screen;
}

}  // namespace tovo
