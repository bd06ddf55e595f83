#pragma once

#include "platform/engine/Math.h"

namespace engine {
class RectTransform;
}

namespace tovo {

// The screens' world space: one unit is 100 canvas pixels, y up, origin at the canvas'
// bottom-left corner. Labels that the screens place "in the world" (the coin-change
// label, the free-coins button) use it.
struct UIWorld {
  static constexpr float kPixelsPerUnit = 100.0f;
  // The world point of a UI element's pivot.
  static engine::Vector3 PositionOf(const engine::RectTransform* rt);
  // The world point at the canvas pixel (x, y down).
  static engine::Vector3 FromCanvasPixel(float x, float yDown);
  // Places an element (anchored to its parent) so that its pivot is at `world`.
  static void Place(engine::RectTransform* rt, engine::Vector3 world);
  static engine::Vector2 ToAnchored(const engine::RectTransform* rt, engine::Vector3 world);
};

}  // namespace tovo
