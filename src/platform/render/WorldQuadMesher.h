#pragma once

#include "platform/render/CameraView.h"
#include "platform/render/MeshBuffer.h"

namespace engine {

// Turns a textured world quad into screen triangles. The screen maps a texture
// affinely across each triangle, so the quad is cut into a grid whose lines are
// placed where they are needed: close together where an edge recedes fast, none
// across a quad that faces the camera. Every row and column runs through the whole
// quad, so neighbouring cells share their corners and no seams open. The part behind
// the near plane is cut away.
class WorldQuadMesher {
 public:
  static constexpr int kMaxCells = 96;
  static constexpr float kTolerance = 0.6f;  // pixels of texture drift at a cell's middle

  // corners: bottom-left, bottom-right, top-right, top-left (world); uv: the texture
  // coordinates at those corners. Appends to `out`; false when nothing is visible.
  static bool Build(const CameraBasis& camera, const Vector3 corners[4], const float uv[4][2], MeshBuffer& out);

  // Grid lines across two opposite edges (a0→a1, b0→b1, camera space): fills `t`
  // with 0 = t[0] < … < t[n] = 1 and returns the number of cells n.
  static int Spacing(const CameraBasis& camera, Vector3 a0, Vector3 a1, Vector3 b0, Vector3 b1, float* t);
};

}  // namespace engine
