/*
 * Slides a panel between its two resting heights by tweening anchored y, or without a rect just
 * switches the object on or off.
 */
#include "ui/UIBase.h"

#include "platform/engine/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UITweens.h"

namespace tovo {

void UIBase::Start() {
  if (!placed_) gameObject()->SetActive(!startHidden);
}

void UIBase::Show(bool anim) {
  placed_ = true;
  gameObject()->SetActive(true);
  if (!rect) return;
  engine::Tweens::Kill(rect);
  engine::Tweens::DOAnchorPosY(rect, 0, anim ? timeAnimation : 0);
}

void UIBase::Hide(bool anim, bool hideOnDone) {
  placed_ = true;
  if (!rect) {
    gameObject()->SetActive(!hideOnDone);
    return;
  }
  engine::Tweens::Kill(rect);
  engine::GameObject* go = gameObject();
  // Deactivation waits for the slide to complete, so the panel stays visible on its way out.
  engine::Tweens::DOAnchorPosY(rect, rect->rect().height, anim ? timeAnimation : 0).OnComplete([go, hideOnDone] {
    go->SetActive(!hideOnDone);
  });
}

}  // namespace tovo
