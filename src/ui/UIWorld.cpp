#include "ui/UIWorld.h"

#include "platform/ui/RectTransform.h"

namespace tovo {

engine::Vector3 UIWorld::PositionOf(const engine::RectTransform* rt) {
  if (!rt) return {};
  engine::Vector2 c = rt->LocalToCanvas().Apply({0, 0});
  return {c.x / kPixelsPerUnit, c.y / kPixelsPerUnit, 0};
}

engine::Vector3 UIWorld::FromCanvasPixel(float x, float yDown) {
  return {x / kPixelsPerUnit, (1280.0f - yDown) / kPixelsPerUnit, 0};
}

// The labels that move this way sit under unrotated, unscaled parents, so a canvas
// offset is an anchored offset.
engine::Vector2 UIWorld::ToAnchored(const engine::RectTransform* rt, engine::Vector3 world) {
  engine::Vector2 now = rt->LocalToCanvas().Apply({0, 0});
  engine::Vector2 want{world.x * kPixelsPerUnit, world.y * kPixelsPerUnit};
  return rt->anchoredPosition() + (want - now);
}

void UIWorld::Place(engine::RectTransform* rt, engine::Vector3 world) {
  if (rt) rt->SetAnchoredPosition(ToAnchored(rt, world));
}

}  // namespace tovo
