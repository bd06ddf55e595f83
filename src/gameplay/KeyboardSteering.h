#pragma once

#include "platform/engine/Behaviour.h"

namespace tovo {

class PlayerManager;

// Playing without a touch screen: the take-off key (Space unless rebound) or the pad's A is
// the first touch, and the arrows, the steering keys (A and D by place, unless rebound)
// and the D-pad steer for as long as they are held. The left stick puts the ball at a
// place across the lanes, full left to full right, as a finger held there would. Keys
// and stick work the ball through its drag operations and give way to a real pointer.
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
