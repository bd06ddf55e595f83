/*
 * Keeps the HUD's score and start hint. Points landed wait in owed and move into score through
 * PayPoint or PayAll, so GetScore's sum stays the same while the display catches up.
 * SetScore(true) starts again from zero. ShowHint records the device its text was made for, and
 * Update rewrites the hint when that device changes.
 */
#include "ui/UIGameMenu.h"

#include <string>

#include "data/Saturating.h"
#include "gameplay/ControlBindings.h"
#include "platform/ui/Text.h"
#include "ui/UIBase.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "ui/UIFactory.h"

namespace tovo {

void UIGameMenu::SetScore(bool isReset) {
  score = isReset ? 0 : SaturatingAdd(score, 1);
  // Points still owed go too, so a PayPoint arriving after the reset finds nothing to pay.
  if (isReset) owed = 0;
  if (scoreTxt) scoreTxt->SetText(std::to_string(score));
}

void UIGameMenu::PayPoint() {
  if (owed <= 0) return;
  // Taken off before SetScore adds one: score 7 with owed 2 becomes 8 with 1, and GetScore gives 9
  // before and after.
  --owed;
  SetScore(false);
}

void UIGameMenu::PayAll() {
  if (owed <= 0) return;
  score = SaturatingAdd(score, owed);
  // Cleared so that later PayPoint calls return early instead of counting these points twice.
  owed = 0;
  if (scoreTxt) scoreTxt->SetText(std::to_string(score));
}

std::string UIGameMenu::HintFor(engine::InputDevice device) {
  switch (device) {
    case engine::InputDevice::Keyboard:
      return "Press " + ControlBindings::KeyName(ControlBindings::Action::TakeOff) + " to start \u2014 " +
             ControlBindings::KeyName(ControlBindings::Action::SteerLeft) + "/" +
             ControlBindings::KeyName(ControlBindings::Action::SteerRight) + " or \u2190/\u2192 to steer";
    case engine::InputDevice::Gamepad:
      return "Press A to start \u2014 stick or D-pad to steer, Start pauses";
    default:
      return kHint;
  }
}

void UIGameMenu::ShowHint(bool on) {
  hintOn_ = on;
  // Update compares against this, so without it the hint would be set again every frame after a
  // device change.
  hintDevice_ = engine::Input::LastDevice();
  if (hintTxt) hintTxt->SetText(on ? HintFor(hintDevice_) : "");
}

void UIGameMenu::Update() {
  // The hint follows the hands: a key or a pad button changes its glyphs at once.
  if (hintOn_ && engine::Input::LastDevice() != hintDevice_) ShowHint(true);
}

void UIGameMenu::Show() {
  if (uiBase) uiBase->Show(false);
}

void UIGameMenu::Hide() {
  if (uiBase) uiBase->Hide(false, true);
}

}  // namespace tovo

namespace tovo {

UIGameMenu* UIGameMenu::Build(engine::RectTransform* canvas) {
  engine::RectTransform* root = UIFactory::Fill("UIGameMenu", canvas);
  auto* base = root->gameObject()->AddComponent<UIBase>();
  base->rect = root;
  auto* hud = root->gameObject()->AddComponent<UIGameMenu>();
  hud->uiBase = base;
  hud->scoreTxt = UIFactory::Label("Score", root, "0", 110, {0.5f, 1.0f}, {0, -150}, {500, 140},
                                   UIFactory::Palette::Text, engine::TextAlign::Center, true);
  // White numerals over a bright sun or sky still read with a dark rim round them.
  hud->scoreTxt->outlineWidth = 4;
  hud->scoreTxt->outlineColor = {0.08f, 0.02f, 0.16f, 0.85f};
  // Below the ball, so it never hides the start tile.
  hud->hintTxt = UIFactory::Label("Hint", root, "", 28, {0.5f, 0.0f}, {0, 60}, {680, 50}, UIFactory::Palette::SoftText);
  return hud;
}

}  // namespace tovo
