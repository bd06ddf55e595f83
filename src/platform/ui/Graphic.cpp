#include "platform/ui/Graphic.h"

#include "platform/engine/Engine.h"
#include "platform/ui/RectTransform.h"

namespace engine {

Graphic::~Graphic() {
  // A fade still running would write into a freed graphic.
  if (Engine::HasCurrent()) Engine::Current().tweens().Kill(this);
}

RectTransform* Graphic::rectTransform() const { return RectTransform::Of(gameObject()); }

void Graphic::Awake() { RectTransform::Of(gameObject()); }

Color Graphic::Final(Color own, const UIDrawArgs& args) {
  return {own.r * args.tint.r, own.g * args.tint.g, own.b * args.tint.b, own.a * args.tint.a * args.alpha};
}

}  // namespace engine
