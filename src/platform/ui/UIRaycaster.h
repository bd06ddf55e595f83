#pragma once

#include "platform/engine/Math.h"

namespace engine {

class RectTransform;
class UICanvas;

struct UIRaycastResult {
  RectTransform* element = nullptr;  // the topmost element that catches the point
  UICanvas* canvas = nullptr;
  bool blocked = false;              // nothing caught it, but a canvas lets nothing below have it
};

// Finds what a pointer at a screen point (canvas pixels, y down) lands on: canvases from
// the top sort order down, each tree last-drawn first, so the element drawn on top wins.
// Inactive subtrees and canvas groups that let pointer events through are passed over;
// a clipping element only lets its children catch inside its own rectangle.
class UIRaycaster {
 public:
  static UIRaycastResult Raycast(Vector2 screenPoint);
  static RectTransform* RaycastCanvas(const UICanvas& canvas, Vector2 screenPoint);
  // Whether a behaviour on the element makes it catch pointer events.
  static bool IsTarget(const RectTransform& element);
};

}  // namespace engine
