/*
 * Shows a short text near a UI point, holds it for the given time, then fades it out while it
 * drifts upward. There is one label, so a new message takes over from one still showing. Build
 * creates and wires it, Awake registers it, and Log does nothing until then.
 */
#include "ui/UIMoneyEfx.h"

#include "platform/engine/Tween.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UITweens.h"
#include "ui/UIWorld.h"
#include "platform/engine/GameObject.h"
#include "ui/UIFactory.h"

namespace tovo {

UIMoneyEfx* UIMoneyEfx::instance = nullptr;

void UIMoneyEfx::Awake() {
  instance = this;
  if (canvas) canvas->SetAlpha(0);
}

void UIMoneyEfx::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void UIMoneyEfx::Log(const std::string& str, engine::Vector3 pos, float time) {
  if (!instance) return;
  if (instance->contentTxt) instance->contentTxt->SetText(str);
  if (auto* group = instance->canvas) {
    // An earlier fade still running would pull the new text's alpha down.
    engine::Tweens::Kill(group);
    group->SetAlpha(1);
    engine::Tweens::DOFade(group, 0, 1.0f).SetDelay(time);
  }
  if (auto* rt = instance->rect) {
    engine::Tweens::Kill(rt);
    // Starts 0.3 below the point and ends 0.15 below it, a rise of 15 canvas pixels.
    UIWorld::Place(rt, {pos.x, pos.y - 0.3f, pos.z});
    engine::Tweens::Kill(rt->transform());
    float toY = UIWorld::ToAnchored(rt, {pos.x, pos.y - 0.15f, pos.z}).y;
    engine::Tweens::DOAnchorPosY(rt, toY, 1.0f).SetDelay(time);
  }
}

}  // namespace tovo

namespace tovo {

UIMoneyEfx* UIMoneyEfx::Build(engine::RectTransform* canvas) {
  engine::RectTransform* root = UIFactory::Rect("UIMoneyEfx", canvas, {0, 0}, {0, 0}, {200, 60});
  auto* group = UIFactory::Group(root);
  group->blocksRaycasts = false;
  auto* text = UIFactory::Label("Amount", root, "", 40, {0.5f, 0.5f}, {0, 0}, {200, 60}, UIFactory::Palette::Gold,
                                engine::TextAlign::Center, true);
  // Inactive while the fields are filled, so that Awake finds canvas set and can make the label
  // invisible.
  root->gameObject()->SetActive(false);
  auto* efx = root->gameObject()->AddComponent<UIMoneyEfx>();
  efx->rect = root;
  efx->canvas = group;
  efx->contentTxt = text;
  root->gameObject()->SetActive(true);
  return efx;
}

}  // namespace tovo
