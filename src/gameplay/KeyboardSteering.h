#pragma once

#include "platform/engine/Behaviour.h"

namespace tovo {

class PlayerManager;

// Playing without a touch screen: Space is the first touch, and the left and right
// arrows (or A and D) steer for as long as they are held. The keys work the ball as a
// finger would, through its drag operations, and give way while a real pointer is down.
class KeyboardSteering : public engine::Behaviour {
 public:
  PlayerManager* player = nullptr;
  float ballSpeed = 16.0f;  // sideways world units per second while a key is held
  float fingerY = 900.0f;   // where the keys' virtual finger sits (canvas pixels)

 protected:
  void Update() override;
  void OnDisable() override;

 private:
  void Release();

  bool steering_ = false;
  float want_ = 0.0f;
  float anchorBall_ = 0.0f;
  float anchorWorld_ = 0.0f;
  static constexpr float kAnchorX = 360.0f;
};

}  // namespace tovo
