/*
 * Runs the card that asks before the game is left. Build makes the tree and wires both buttons,
 * Start puts the parts in their hidden pose, and Show and Hide tween between hidden and shown. The
 * isShowing_ flag flips as soon as either is called, before the tweens end, so it tells which way
 * the card is heading and not whether it has arrived.
 */
#include "ui/UIQuitPrompt.h"

#include "gameplay/SpriteManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/sound/SoundPlayer.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UITweens.h"
#include "ui/UIFactory.h"
#include "ui/UIManager.h"

namespace tovo {

namespace {
// Offset of the hidden card from its centred place. Start and Hide share it, so the first opening
// slides the same distance as later ones.
constexpr float kAwayY = 1200;
constexpr float kShade = 0.55f;
}  // namespace

UIQuitPrompt* UIQuitPrompt::instance = nullptr;

void UIQuitPrompt::Awake() { instance = this; }

void UIQuitPrompt::OnDestroy() {
  // Cleared only by the object it names, so destroying an older prompt leaves a newer one
  // registered.
  if (instance == this) instance = nullptr;
}

void UIQuitPrompt::Start() {
  // When Show has run before Start, resetting the pose here would undo an opening already under
  // way.
  if (isShowing_) return;
  if (background) {
    background->SetAlpha(0);
    background->gameObject()->SetActive(false);
  }
  if (content) {
    content->SetAnchoredPosition({0, kAwayY});
    content->gameObject()->SetActive(false);
  }
}

void UIQuitPrompt::Show() {
  if (isShowing_) return;
  isShowing_ = true;
  if (background) {
    background->gameObject()->SetActive(true);
    // Hide's tween ends by switching its object off. A Show during that tween must kill it, or the
    // reopened shade could vanish.
    engine::Tweens::Kill(background);
    engine::Tweens::DOFade(background, kShade, timeAnim);
  }
  if (content) {
    content->gameObject()->SetActive(true);
    engine::Tweens::Kill(content);
    engine::Tweens::DOAnchorPosY(content, 0, timeAnim);
  }
}

void UIQuitPrompt::Hide() {
  if (!isShowing_) return;
  isShowing_ = false;
  if (background) {
    engine::Tweens::Kill(background);
    engine::UIImage* bg = background;
    // The object stays active until the fade is over; switching it off at once would cut the
    // animation.
    engine::Tweens::DOFade(background, 0, timeAnim).OnComplete([bg] { bg->gameObject()->SetActive(false); });
  }
  if (content) {
    engine::Tweens::Kill(content);
    engine::RectTransform* card = content;
    engine::Tweens::DOAnchorPosY(content, kAwayY, timeAnim).OnComplete([card] {
      card->gameObject()->SetActive(false);
    });
  }
}

void UIQuitPrompt::Quit_OnClick() {
  engine::SoundPlayer::PlaySound(engine::SoundPlayer::Sfx::button);
  engine::Log::Write("Quit: the player asked to leave");
  // Everything the player earned is in the store before the game goes.
  UIManager::SaveProgress();
  if (engine::Engine::HasCurrent()) engine::Engine::Current().RequestQuit();
}

void UIQuitPrompt::Cancel_OnClick() {
  engine::SoundPlayer::PlaySound(engine::SoundPlayer::Sfx::button);
  Hide();
}

UIQuitPrompt* UIQuitPrompt::Build(engine::RectTransform* canvas) {
  using P = UIFactory::Palette;
  engine::RectTransform* root = UIFactory::Fill("UIQuitPrompt", canvas);
  auto* prompt = root->gameObject()->AddComponent<UIQuitPrompt>();
  // The shade takes every touch meant for the menu beneath.
  prompt->background = UIFactory::SolidFill("Backdrop", root, {0, 0, 0, 1});
  engine::RectTransform* card = UIFactory::Rect("Card", root, {0.5f, 0.5f}, {0, 0}, {560, 360});
  prompt->content = card;
  auto* panel = card->gameObject()->AddComponent<engine::UIImage>();
  panel->SetSprite(SpriteManager::GetSprite("Panel"));
  panel->type = engine::UIImage::Type::Sliced;
  UIFactory::Label("Question", card, kQuestion, 52, {0.5f, 1.0f}, {0, -86}, {500, 70}, P::Text,
                   engine::TextAlign::Center, true);
  UIFactory::Button("QuitButton", card, "Button_Pill", {0.5f, 0.0f}, {-128, 92}, {220, 96},
                    [prompt] { prompt->Quit_OnClick(); }, "Quit", 36);
  // Both buttons are 220 wide and sit 256 apart (-128 and 128), which leaves a gap of 36 between
  // them.
  UIFactory::Button("CancelButton", card, "Button_Pill_Green", {0.5f, 0.0f}, {128, 92}, {220, 96},
                    [prompt] { prompt->Cancel_OnClick(); }, "Cancel", 36);
  return prompt;
}

}  // namespace tovo
