#pragma once

#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"
#include "platform/render/CameraView.h"

namespace engine {

// A perspective camera placed by its object's transform (it looks along the object's
// +z). Screen points are canvas pixels, y down. The active camera with the highest
// `depth` is the main one; switching its object off takes it out.
class Camera : public Behaviour {
 public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  float depth = 0;
  Color backgroundColor{0.02f, 0.01f, 0.06f, 1};

  CameraView view() const;
  Vector3 WorldToScreenPoint(Vector3 world) const { return view().WorldToScreenPoint(world); }
  // (x, y) screen pixels, z the distance in front of the camera.
  Vector3 ScreenToWorldPoint(Vector3 screen) const { return view().ScreenToWorldPoint(screen); }

  static Camera* main();
  static const std::vector<Camera*>& allCameras();

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
