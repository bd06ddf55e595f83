/*
 * Converts element rectangles from y-up local space to y-down screen pixels, either as an
 * unrotated box plus an angle for drawing or as an upright bound around all corners.
 */
#include "platform/ui/UIDrawArgs.h"

#include <algorithm>
#include <cmath>

namespace engine {

ScreenBox ToScreenBox(const Affine2D& toCanvas, const Rect& local, float canvasHeight) {
  Vector2 origin = CanvasToScreen(toCanvas.Apply({0, 0}), canvasHeight);
  float sx = toCanvas.ScaleX(), sy = toCanvas.ScaleY();
  ScreenBox box;
  box.w = local.width * sx;
  box.h = local.height * sy;
  box.x = origin.x + local.xMin() * sx;
  // The top edge on screen comes from yMax, since y flips.
  box.y = origin.y - local.yMax() * sy;
  // Counter-clockwise in y-up space is clockwise on a y-down screen.
  float angle = -toCanvas.AngleDegrees();
  box.rotation = std::fabs(angle) < 1e-4f ? 0.0f : angle;
  // The pivot is a fraction from the box's top left. Height 100 with yMax 75 gives 0.75, a quarter
  // up from the bottom.
  box.pivot = {local.width != 0 ? -local.xMin() / local.width : 0.5f,
               local.height != 0 ? local.yMax() / local.height : 0.5f};
  return box;
}

// Rotation can make any corner the outermost, so all four are mapped.
Rect ScreenBounds(const Affine2D& toCanvas, const Rect& local, float canvasHeight) {
  const Vector2 corners[4] = {{local.xMin(), local.yMin()}, {local.xMax(), local.yMin()},
                              {local.xMax(), local.yMax()}, {local.xMin(), local.yMax()}};
  Vector2 p = CanvasToScreen(toCanvas.Apply(corners[0]), canvasHeight);
  float minX = p.x, maxX = p.x, minY = p.y, maxY = p.y;
  for (int i = 1; i < 4; ++i) {
    p = CanvasToScreen(toCanvas.Apply(corners[i]), canvasHeight);
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  return {minX, minY, maxX - minX, maxY - minY};
}

Rect Intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
  float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  // Rectangles that don't overlap give zero width or height, never a negative size.
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

}  // namespace engine
