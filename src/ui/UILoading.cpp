/*
 * Drives the loading panel: its two lines of text, a spinning disc and a cancel button. Show puts
 * back the default text and hides the button, so SetSub and ShowCancel(true) have to come after
 * it. Show leaves the disc alone; SpinDisc(true) starts it and Hide stops it. A cancel tap is
 * passed on to UIManager, and the handler does not hide the panel itself.
 */
#include "ui/UILoading.h"

#include "gameplay/SpriteManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Tween.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"
#include "ui/UIBase.h"
#include "ui/UIFactory.h"
#include "ui/UIManager.h"

namespace tovo {

void UILoading::SetSub(const std::string& content, const std::string& sub) {
  // The dots are added here, so callers pass the bare words: "Analysing" shows as "Analysing...".
  if (contentTxt) contentTxt->SetText(content + "...");
  if (subTxt) subTxt->SetText(sub);
}

void UILoading::Show(bool anim) {
  if (contentTxt) contentTxt->SetText("Loading...");
  if (subTxt) subTxt->SetText("");
  ShowCancel(false);
  if (uiBase) uiBase->Show(anim);
}

void UILoading::Hide(bool anim, bool hidden) {
  SpinDisc(false);
  ShowCancel(false);
  if (uiBase) uiBase->Hide(anim, hidden);
}

void UILoading::ShowCancel(bool on) {
  // Tests the button's own flag, not the hierarchy, so the comparison holds while the panel is
  // inactive.
  if (cancelBtn && cancelBtn->activeSelf() != on) cancelBtn->SetActive(on);
}

// Needs the parents active too: a button switched on under an inactive panel does not count as
// shown.
bool UILoading::IsCancelShown() const { return cancelBtn && cancelBtn->activeInHierarchy(); }

void UILoading::BtnCancel_OnClick() {
  if (UIManager::instance) UIManager::instance->CancelLoading();
}

void UILoading::SpinDisc(bool on) {
  if (!discRect || !engine::Engine::HasCurrent()) return;
  // Ends a running spin in both cases, so a second SpinDisc(true) does not stack tweens on the
  // disc.
  engine::Tweens::Kill(discRect);
  if (!on) return;
  engine::Transform* t = discRect->transform();
  const engine::Vector3 e = t->localEulerAngles();
  // One full turn every 2 seconds, without end. Incremental starts each loop where the last ended,
  // from z = 30 to -330, then to -690, and the linear ease keeps the speed even across the joins.
  engine::Tweens::DOLocalRotate(t, {e.x, e.y, e.z - 360.0f}, 2.0f)
      .SetEase(engine::Ease::Linear)
      .SetLoops(-1, engine::LoopType::Incremental);
}

UILoading* UILoading::Build(engine::RectTransform* canvas) {
  engine::RectTransform* root = UIFactory::Fill("UILoading", canvas);
  auto* base = root->gameObject()->AddComponent<UIBase>();
  base->rect = root;
  base->timeAnimation = 0.6f;
  auto* panel = root->gameObject()->AddComponent<UILoading>();
  panel->uiBase = base;
  // The panel covers everything beneath it and catches every touch.
  auto* backdrop = UIFactory::Image("Backdrop", root, "", {0.5f, 0.5f}, {0, 0}, {720, 1280});
  backdrop->SetSprite(SpriteManager::GetCurrentCatalogy().background);
  UIFactory::SolidFill("Shade", root, {0.02f, 0.0f, 0.08f, 0.55f});
  panel->discRect = UIFactory::Image("Disc", root, "Disc", {0.5f, 0.5f}, {0, 120}, {180, 180})->rectTransform();
  panel->contentTxt = UIFactory::Label("Content", root, "Loading...", 54, {0.5f, 0.5f}, {0, -40}, {640, 80},
                                       UIFactory::Palette::Text, engine::TextAlign::Center, true);
  panel->subTxt = UIFactory::Label("Sub", root, "", 38, {0.5f, 0.5f}, {0, -110}, {640, 60},
                                   UIFactory::Palette::SoftText);
  // It can hold a song's name ("Analysing" over it): one line, cut to the panel.
  panel->subTxt->minFontSize = 28;
  panel->subTxt->ellipsis = true;
  panel->cancelBtn = UIFactory::Button("CancelButton", root, "Button_Pill", {0.5f, 0.5f}, {0, -260}, {260, 100},
                                       [panel] { panel->BtnCancel_OnClick(); }, "Cancel", 38)
                         ->gameObject();
  panel->cancelBtn->SetActive(false);
  return panel;
}

}  // namespace tovo
