/*
 * Holds the camera at a fixed offset from the ball, easing toward that spot every frame, and then
 * places the road from the camera's new position. The offsets are measured once from the scene's
 * layout, by whichever of Start and Snap first runs with both a camera and a target.
 */
#include "gameplay/CameraFollower.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

namespace tovo {

// Returns the new position and updates velocity, which the caller must pass back in on the next
// step. The floor on smoothTime keeps omega finite.
float CameraFollower::SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
  smoothTime = std::max(0.0001f, smoothTime);
  if (deltaTime <= 0.0f) return current;
  // The spring's exact response is approximated by a short series of its exponential.
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  return target + (change + temp) * decay;
}

void CameraFollower::MeasureOffsets() {
  if (!cam || !target) return;
  const engine::Vector3 c = cam->transform()->position();
  const engine::Vector3 t = target->transform()->position();
  offsetZ = c.z - t.z;
  offsetX = c.x - t.x;
  if (road) {
    const engine::Vector3 r = road->transform()->position();
    offsetYRoad = c.y - r.y;
    offsetZRoad = c.z - r.z;
  }
  measured_ = true;
}

void CameraFollower::Start() {
  if (!measured_) MeasureOffsets();
}

void CameraFollower::PlaceRoad() {
  if (!road || !cam) return;
  const engine::Vector3 c = cam->transform()->position();
  // x stays 0, so the road follows the camera in height and depth but not sideways.
  road->transform()->SetPosition({0, c.y - offsetYRoad, c.z - offsetZRoad});
}

void CameraFollower::Snap() {
  if (!measured_) MeasureOffsets();
  if (!cam || !target) return;
  const engine::Vector3 t = target->transform()->position();
  engine::Vector3 c = cam->transform()->position();
  cam->transform()->SetPosition({t.x * followDeltaX + offsetX, c.y, t.z + offsetZ});
  velocity = {};
  PlaceRoad();
}

void CameraFollower::LateUpdate() {
  if (!cam || !target) return;
  const float dt = engine::Time::deltaTime();
  const engine::Vector3 t = target->transform()->position();
  engine::Vector3 c = cam->transform()->position();
  // The smoothing time is a multiple of the frame time, so a larger speedX or speedZ makes the
  // camera trail further behind: 3 frames' worth for speedZ 3.
  c.x = SmoothDamp(c.x, t.x * followDeltaX + offsetX, velocity.x, dt * speedX * 10.0f, dt);
  c.z = SmoothDamp(c.z, t.z + offsetZ, velocity.z, dt * speedZ, dt);
  cam->transform()->SetPosition(c);
  PlaceRoad();
}

}  // namespace tovo
