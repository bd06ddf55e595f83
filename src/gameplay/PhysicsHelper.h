#pragma once

#include "gameplay/JumpData.h"

namespace tovo {

// The closed-form parabola of a hop.
class PhysicsHelper {
 public:
  // A hop that peaks `h` above take-off and lands `p` above it after `t` seconds; the
  // take-off velocity points straight up. Degenerate input gives a velocity that is
  // not a number, which callers check.
  static JumpData CalculateJumpData(float h, float p, float t);
  // Height above take-off `elapsed` seconds into the hop.
  static float HeightAt(const JumpData& jump, float elapsed) {
    const float vy = jump.initialVelocity.y;
    return ((vy + jump.gravity * elapsed) + vy) * elapsed * 0.5f;
  }
};

}  // namespace tovo
