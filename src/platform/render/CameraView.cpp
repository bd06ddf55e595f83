/*
 * Converts between world points and screen pixels. Each conversion builds a CameraBasis, which
 * holds the rotated axes, the focal length and the screen centre, so both directions work from the
 * same numbers.
 */
#include "platform/render/CameraView.h"

#include <cmath>

namespace engine {

Vector3 CameraView::forward() const { return RotateEuler({0, 0, 1}, eulerAngles); }
Vector3 CameraView::right() const { return RotateEuler({1, 0, 0}, eulerAngles); }
Vector3 CameraView::up() const { return RotateEuler({0, 1, 0}, eulerAngles); }

float CameraView::focalLength() const {
  // At 60 degrees and a height of 1280 the result is 640 / tan(30°), about 1108.5 pixels; the
  // clamp keeps the tangent finite and above zero.
  float half = Clamp(fieldOfView, 1.0f, 179.0f) * 0.5f * kDeg2Rad;
  return screenHeight * 0.5f / std::tan(half);
}

Vector3 CameraView::WorldToScreenPoint(Vector3 world) const {
  CameraBasis b(*this);
  Vector3 v = b.ToView(world);
  // A point on the camera plane has no screen position; keep it finite.
  float z = std::fabs(v.z) < 1e-6f ? (v.z < 0 ? -1e-6f : 1e-6f) : v.z;
  Vector2 s = b.Project({v.x, v.y, z});
  // Returns the true depth, not the nudged one, so a negative z still marks a point behind the
  // camera.
  return {s.x, s.y, v.z};
}

Vector3 CameraView::ScreenToWorldPoint(Vector3 p) const {
  CameraBasis b(*this);
  float x = (p.x - b.centerX) * p.z / b.focal;
  float y = -(p.y - b.centerY) * p.z / b.focal;
  return position + b.right * x + b.up * y + b.forward * p.z;
}

CameraBasis::CameraBasis(const CameraView& view)
    : position(view.position), right(view.right()), up(view.up()), forward(view.forward()),
      focal(view.focalLength()), centerX(view.screenWidth * 0.5f), centerY(view.screenHeight * 0.5f),
      nearClip(view.nearClip), farClip(view.farClip), screenWidth(view.screenWidth),
      screenHeight(view.screenHeight) {}

}  // namespace engine
