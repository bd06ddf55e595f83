#pragma once

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"

namespace engine {
class GameObject;
}

namespace tovo {

// Keeps the gameplay camera behind the ball and the road backdrop under the camera.
// Runs after all movement, so it sees where the ball ended up this frame.
class CameraFollower : public engine::Behaviour {
 public:
  engine::GameObject* cam = nullptr;     // the camera's object
  engine::GameObject* road = nullptr;    // the road backdrop
  engine::GameObject* target = nullptr;  // the ball (its visible character)
  float speedX = 30.0f;
  float speedZ = 3.0f;
  float followDeltaX = 0.75f;

  // Measured on the first frame from where the scene placed things.
  float offsetZ = 0.0f;
  float offsetX = 0.0f;
  float offsetZRoad = 0.0f;
  float offsetYRoad = 0.0f;
  engine::Vector3 velocity{};

  // Puts the camera where following would settle, with no velocity (after the ball
  // was moved back for a restart or a continue).
  void Snap();

  // A critically damped step of `current` toward `target`: `smoothTime` is roughly
  // the time to get there; `velocity` carries over between calls.
  static float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime);

 protected:
  void Start() override;
  void LateUpdate() override;

 private:
  void MeasureOffsets();
  void PlaceRoad();
  bool measured_ = false;
};

}  // namespace tovo
