/*
 * Works out where a UI element lies from its anchors, pivot, offsets and transform. Chain is the
 * core: it climbs to the topmost RectTransform, starts there with RootMatrix and multiplies in one
 * LocalMatrix per level on the way back down, handing each level its parent's size. Rectangles,
 * screen points and hit tests all go through it and are computed anew on each call; only the
 * lookup of sibling components in parts() is cached. Each element's local origin is its pivot.
 */
#include "platform/ui/RectTransform.h"

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UICanvas.h"

namespace engine {

RectTransform* RectTransform::Of(GameObject* object) {
  if (!object) return nullptr;
  if (auto* rt = object->GetComponent<RectTransform>()) return rt;
  return object->AddComponent<RectTransform>();
}

RectTransform* RectTransform::Create(std::string name, RectTransform* parent) {
  GameObject* go = Engine::Current().scene().Create(std::move(name), parent ? parent->gameObject() : nullptr);
  return go->AddComponent<RectTransform>();
}

// Only looks and never adds a component, unlike Of, so a null result can mark where the UI chain
// ends for code climbing the parents.
RectTransform* RectTransform::OfChild(const Transform* child) {
  if (!child) return nullptr;
  // Most UI objects get their RectTransform first, so this usually stops at once.
  for (auto& b : child->gameObject()->behaviours()) {
    if (auto* rt = dynamic_cast<RectTransform*>(b.get())) return rt;
  }
  return nullptr;
}

// With anchors on the parent's corners and no size delta, the size always equals the parent's. The
// pivot is left as it was.
void RectTransform::Stretch() {
  anchorMin_ = {0, 0};
  anchorMax_ = {1, 1};
  anchoredPosition_ = {};
  sizeDelta_ = {};
}

const RectTransform::Parts& RectTransform::parts() const {
  const auto& list = gameObject()->behaviours();
  // Behaviours are only ever added to an object, so a count that stayed the same means
  // the lookup still holds.
  if (partsFor_ != list.size()) {
    parts_ = {};
    for (auto& b : list) {
      Behaviour* raw = b.get();
      // The first behaviour of each kind wins; later ones on the same object are ignored.
      if (!parts_.graphic) parts_.graphic = dynamic_cast<Graphic*>(raw);
      if (!parts_.group) parts_.group = dynamic_cast<CanvasGroup*>(raw);
      if (!parts_.button) parts_.button = dynamic_cast<Button*>(raw);
      if (!parts_.canvas) parts_.canvas = dynamic_cast<UICanvas*>(raw);
    }
    partsFor_ = list.size();
  }
  return parts_;
}

RectTransform* RectTransform::parentRect() const { return OfChild(transform()->parent()); }

// Only the topmost RectTransform is asked for a canvas, so one lower in the chain is not
// considered, and the result is null when the top has none.
UICanvas* RectTransform::rootCanvas() const {
  const RectTransform* top = this;
  while (RectTransform* p = top->parentRect()) top = p;
  return top->parts().canvas;
}

// Along one axis, take a parent 200 wide with pivot 0.5, so its minimum is -100. Anchors 0.5 to 1
// give lo = 0 and hi = 100, a size delta of -20 makes the size 80, and a pivot of 0.25 puts the
// reference point at 25. Anchored position and the transform's own offset are then added to that.
Affine2D RectTransform::LocalMatrix(Vector2 parentSize, Vector2 parentPivot, Vector2* size) const {
  Vector2 parentMin{-parentPivot.x * parentSize.x, -parentPivot.y * parentSize.y};
  Vector2 lo{parentMin.x + anchorMin_.x * parentSize.x, parentMin.y + anchorMin_.y * parentSize.y};
  Vector2 hi{parentMin.x + anchorMax_.x * parentSize.x, parentMin.y + anchorMax_.y * parentSize.y};
  Vector2 s{hi.x - lo.x + sizeDelta_.x, hi.y - lo.y + sizeDelta_.y};
  if (size) *size = s;
  // The anchors' reference point lies between them as the pivot lies within the element.
  Vector2 ref{lo.x + (hi.x - lo.x) * pivot_.x, lo.y + (hi.y - lo.y) * pivot_.y};
  const Transform* t = transform();
  Vector3 offset = t->localPosition();
  Vector3 scale = t->localScale();
  Vector2 at{ref.x + anchoredPosition_.x + offset.x, ref.y + anchoredPosition_.y + offset.y};
  return Affine2D::TRS(at, t->localEulerAngles().z, {scale.x, scale.y});
}

Affine2D RectTransform::RootMatrix(Vector2* size) const {
  // A canvas takes its size from itself and ignores its transform. Shifting by pivot times size
  // puts the rectangle's minimum corner at (0, 0) of canvas space.
  if (const UICanvas* canvas = parts().canvas) {
    Vector2 s = canvas->size();
    if (size) *size = s;
    return Affine2D::TRS({pivot_.x * s.x, pivot_.y * s.y}, 0, {1, 1});
  }
  // Without a canvas there is no parent size for anchors to work on, so the size delta is the
  // whole size.
  if (size) *size = sizeDelta_;
  const Transform* t = transform();
  Vector3 offset = t->localPosition();
  Vector3 scale = t->localScale();
  return Affine2D::TRS({anchoredPosition_.x + offset.x, anchoredPosition_.y + offset.y}, t->localEulerAngles().z,
                       {scale.x, scale.y});
}

void RectTransform::Chain(Affine2D* toCanvas, Vector2* size) const {
  const RectTransform* parent = parentRect();
  if (!parent) {
    *toCanvas = RootMatrix(size);
    return;
  }
  Affine2D parentToCanvas;
  Vector2 parentSize;
  parent->Chain(&parentToCanvas, &parentSize);
  *toCanvas = parentToCanvas * LocalMatrix(parentSize, parent->pivot_, size);
}

Rect RectTransform::rect() const {
  Affine2D unused;
  Vector2 s;
  // The matrix is not needed, but a stretched element's size depends on every ancestor's, so the
  // chain is walked anyway.
  Chain(&unused, &s);
  return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

Affine2D RectTransform::LocalToCanvas() const {
  Affine2D m;
  Vector2 s;
  Chain(&m, &s);
  return m;
}

namespace {
float CanvasHeightOf(const RectTransform* rt) {
  const UICanvas* c = rt->rootCanvas();
  return c ? c->referenceHeight : UICanvas::kReferenceHeight;
}
}  // namespace

Rect RectTransform::GetScreenRect() const {
  Affine2D m;
  Vector2 s;
  Chain(&m, &s);
  return ScreenBounds(m, {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y}, CanvasHeightOf(this));
}

Vector2 RectTransform::GetScreenPoint() const { return CanvasToScreen(LocalToCanvas().Apply({0, 0}), CanvasHeightOf(this)); }

bool RectTransform::ContainsScreenPoint(Vector2 screenPoint) const {
  Affine2D m, inv;
  Vector2 s;
  Chain(&m, &s);
  // An element squashed flat, for instance by a zero scale, contains no point.
  if (!m.Inverse(&inv)) return false;
  // The point is taken into the element's own space, so a turned element is tested against its
  // true outline rather than its screen bounds.
  Vector2 local = inv.Apply(ScreenToCanvas(screenPoint, CanvasHeightOf(this)));
  return Rect{-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y}.Contains(local);
}

void RectTransform::OnDisable() {
  // A press or drag held by this element must not outlive it.
  if (EventSystem* es = EventSystem::current()) es->Forget(gameObject());
}

}  // namespace engine
