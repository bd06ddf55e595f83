#pragma once

#include "platform/engine/Math.h"
#include "platform/render/MeshBuffer.h"
#include "platform/render/Renderer.h"

namespace engine {

// What a UI picture asks for: a box on the canvas, a turn about a pivot, a part of a
// texture with an optional nine-slice border, and how much of it is filled.
struct ScreenSpriteShape {
  float x = 0, y = 0, w = 0, h = 0;
  float rotationDeg = 0;
  Vector2 pivot{0.5f, 0.5f};
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;  // texture coordinates of the region
  float regionWidth = 1, regionHeight = 1;  // the region's size in texture pixels
  int borderLeft = 0, borderRight = 0, borderTop = 0, borderBottom = 0;
  FillMethod fill = FillMethod::None;
  float fillAmount = 1;
  // When > 0 (and unrotated), nine-slice seams are put on multiples of this, so the
  // patches of a frame meet without a gap on renderers that round each one apart.
  float snapStep = 0;
};

// Builds the triangles of a UI picture. Nine-slice borders keep their size in canvas
// pixels (one canvas pixel per texture pixel) and shrink only when the box is smaller
// than both borders together.
class ScreenMesher {
 public:
  static void Build(const ScreenSpriteShape& shape, MeshBuffer& out);
};

}  // namespace engine
