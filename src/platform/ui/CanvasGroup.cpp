/*
 * Gives its object a RectTransform on waking and kills the tweens aimed at the group before its
 * memory goes away.
 */
#include "platform/ui/CanvasGroup.h"

#include "platform/engine/Engine.h"
#include "platform/ui/RectTransform.h"

namespace engine {

CanvasGroup::~CanvasGroup() {
  if (Engine::HasCurrent()) Engine::Current().tweens().Kill(this);
}

RectTransform* CanvasGroup::rectTransform() const { return RectTransform::Of(gameObject()); }

void CanvasGroup::Awake() { RectTransform::Of(gameObject()); }

}  // namespace engine
