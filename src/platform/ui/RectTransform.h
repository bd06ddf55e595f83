#pragma once

#include <cstddef>
#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"
#include "platform/ui/Affine2D.h"
#include "platform/ui/Rect.h"

namespace engine {

class Button;
class CanvasGroup;
class Graphic;
class UICanvas;

// Where a UI element sits inside its parent element: anchors (fractions of the parent's
// rectangle), a pivot (fraction of its own), the pivot's offset from the anchors'
// reference point and the size beyond the anchors' span. All of it in canvas pixels,
// y up, as screen layouts are usually written; screen rectangles come out y down.
//
// The scene object's Transform carries the UI hierarchy (parent chain and sibling order)
// and adds to the layout: local rotation about z (degrees, counter-clockwise), local
// scale x/y about the pivot, and local position x/y as an extra offset in canvas pixels
// (so a position shake works on UI elements too). An object without a RectTransform is
// not part of the UI: nothing below it is drawn or hit.
class RectTransform : public Behaviour {
 public:
  // The element's RectTransform, added when it has none yet.
  static RectTransform* Of(GameObject* object);
  // A new scene object in the current engine's scene with a RectTransform, under `parent`.
  static RectTransform* Create(std::string name, RectTransform* parent = nullptr);

  Vector2 anchorMin() const { return anchorMin_; }
  void SetAnchorMin(Vector2 v) { anchorMin_ = v; }
  Vector2 anchorMax() const { return anchorMax_; }
  void SetAnchorMax(Vector2 v) { anchorMax_ = v; }
  void SetAnchors(Vector2 min, Vector2 max) {
    anchorMin_ = min;
    anchorMax_ = max;
  }
  Vector2 pivot() const { return pivot_; }
  void SetPivot(Vector2 v) { pivot_ = v; }
  Vector2 anchoredPosition() const { return anchoredPosition_; }
  void SetAnchoredPosition(Vector2 v) { anchoredPosition_ = v; }
  Vector2 sizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(Vector2 v) { sizeDelta_ = v; }
  // Fills the parent exactly: anchors 0..1, no offset, no extra size.
  void Stretch();

  // The element's own rectangle, y up, relative to its pivot (x = −pivot.x · width).
  Rect rect() const;
  Vector2 size() const { return rect().size(); }

  RectTransform* parentRect() const;
  // The canvas at the top of this element's chain, or null when there is none.
  UICanvas* rootCanvas() const;

  // Maps the element's own space (y up, origin at the pivot) to its canvas (y up,
  // origin bottom-left).
  Affine2D LocalToCanvas() const;
  // Bounds of the element's four corners on the canvas in pixels, y down.
  Rect GetScreenRect() const;
  // The pivot's place on the canvas in pixels, y down.
  Vector2 GetScreenPoint() const;
  bool ContainsScreenPoint(Vector2 screenPoint) const;

  // Children are only hit inside this element's rectangle, and are not drawn when they lie
  // wholly outside it (a scrolling list's viewport).
  bool clipsChildren = false;

  // --- for the draw and hit passes ---
  // Placement inside a parent of the given size and pivot: the map from this element's
  // space into the parent's, and this element's size.
  Affine2D LocalMatrix(Vector2 parentSize, Vector2 parentPivot, Vector2* size) const;
  // Placement of an element at the top of a chain: a canvas fills its reference size,
  // anything else stands on its own with its size delta as its size.
  Affine2D RootMatrix(Vector2* size) const;
  // Widgets on the same object, looked up again only when its behaviours change.
  struct Parts {
    Graphic* graphic = nullptr;
    CanvasGroup* group = nullptr;
    Button* button = nullptr;
    UICanvas* canvas = nullptr;
  };
  const Parts& parts() const;
  // The RectTransform of a child object, or null when the child is not a UI element.
  static RectTransform* OfChild(const Transform* child);

 protected:
  void OnDisable() override;

 private:
  void Chain(Affine2D* toCanvas, Vector2* size) const;

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 anchoredPosition_{};
  Vector2 sizeDelta_{100, 100};
  mutable Parts parts_;
  mutable size_t partsFor_ = static_cast<size_t>(-1);
};

}  // namespace engine
