/*
 * Converts the screen point to canvas space once per canvas, then carries it unchanged down the
 * tree, building the matrices the same way drawing does. Each element inverts its own matrix to
 * test the point against its rectangle. Children are asked before their parent, and the first hit
 * ends the search.
 */
#include "platform/ui/UIRaycaster.h"

#include "platform/engine/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UICanvas.h"
#include "platform/ui/UIDrawArgs.h"

namespace engine {

namespace {

RectTransform* HitNode(RectTransform& rt, const Affine2D& toCanvas, Vector2 size, Vector2 canvasPoint) {
  const RectTransform::Parts& parts = rt.parts();
  // Ends the search for the whole subtree, so a group nested inside cannot turn raycasts back on.
  if (parts.group && parts.group->enabled() && !parts.group->blocksRaycasts) return nullptr;

  const Vector2 pivot = rt.pivot();
  Affine2D inverse;
  // A matrix that has no inverse, such as one scaled to zero, counts as a miss, and the inverse is
  // then never applied.
  bool inside = toCanvas.Inverse(&inverse) &&
                Rect{-pivot.x * size.x, -pivot.y * size.y, size.x, size.y}.Contains(inverse.Apply(canvasPoint));

  // Children may stick out of a parent that does not clip, so they are searched even when the
  // point misses the parent.
  if (inside || !rt.clipsChildren) {
    const auto& children = rt.transform()->children();
    for (size_t i = children.size(); i-- > 0;) {
      const Transform* child = children[i];
      if (!child->gameObject()->activeSelf()) continue;
      RectTransform* crt = RectTransform::OfChild(child);
      if (!crt) continue;
      Vector2 childSize;
      Affine2D childLocal = crt->LocalMatrix(size, pivot, &childSize);
      if (RectTransform* hit = HitNode(*crt, toCanvas * childLocal, childSize, canvasPoint)) return hit;
    }
  }
  return inside && UIRaycaster::IsTarget(rt) ? &rt : nullptr;
}

}  // namespace

bool UIRaycaster::IsTarget(const RectTransform& element) {
  for (auto& b : element.gameObject()->behaviours()) {
    if (!b->enabled()) continue;
    // The cast goes from the behaviour to an interface it may also implement and gives null for
    // the others, so one willing behaviour is enough.
    if (auto* target = dynamic_cast<const IRaycastTarget*>(b.get()); target && target->IsRaycastTarget()) return true;
  }
  return false;
}

RectTransform* UIRaycaster::RaycastCanvas(const UICanvas& canvas, Vector2 screenPoint) {
  RectTransform* root = canvas.rectTransform();
  if (!root || !canvas.gameObject()->activeInHierarchy()) return nullptr;
  Vector2 size;
  Affine2D toCanvas = root->RootMatrix(&size);
  return HitNode(*root, toCanvas, size, ScreenToCanvas(screenPoint, canvas.referenceHeight));
}

UIRaycastResult UIRaycaster::Raycast(Vector2 screenPoint) {
  const auto& canvases = UICanvas::Sorted();
  for (size_t i = canvases.size(); i-- > 0;) {
    UICanvas* canvas = canvases[i];
    if (RectTransform* hit = RaycastCanvas(*canvas, screenPoint)) return {hit, canvas, false};
    // Checked only after the canvas's own elements had their chance. The result names the canvas
    // but has no element, so callers must test the element and not the canvas.
    if (canvas->blocksLowerCanvases) return {nullptr, canvas, true};
  }
  return {};
}

}  // namespace engine
