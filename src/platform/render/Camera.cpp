/*
 * Keeps a process-wide list of enabled cameras and turns a camera's transform and lens fields into
 * a CameraView. OnEnable and OnDisable maintain the list, which main() scans on each call, so a
 * changed depth takes effect at once.
 */
#include "platform/render/Camera.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/render/Renderer.h"

namespace engine {

namespace {
std::vector<Camera*>& Registry() {
  static std::vector<Camera*> cameras;
  return cameras;
}
}  // namespace

CameraView Camera::view() const {
  CameraView v;
  const Transform* t = transform();
  if (t) {
    v.position = t->position();
    // Parents only ever add a turn about the same axes here, so the angles add up.
    for (const Transform* p = t; p; p = p->parent()) v.eulerAngles += p->localEulerAngles();
  }
  v.fieldOfView = fieldOfView;
  v.nearClip = nearClipPlane;
  v.farClip = farClipPlane;
  // Without a current renderer the view keeps CameraView's default screen size.
  if (Renderer* r = Renderer::Current()) {
    v.screenWidth = static_cast<float>(r->canvasWidth());
    v.screenHeight = static_cast<float>(r->canvasHeight());
  }
  return v;
}

Camera* Camera::main() {
  Camera* best = nullptr;
  for (Camera* c : Registry()) {
    // The comparison is strict, so among equal depths the earliest in the list wins; an empty list
    // gives null.
    if (!best || c->depth > best->depth) best = c;
  }
  return best;
}

const std::vector<Camera*>& Camera::allCameras() { return Registry(); }

void Camera::OnEnable() {
  auto& r = Registry();
  if (std::find(r.begin(), r.end(), this) == r.end()) r.push_back(this);
}

void Camera::OnDisable() {
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

}  // namespace engine
