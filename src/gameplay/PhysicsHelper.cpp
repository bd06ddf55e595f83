/*
 * Solves a hop by splitting its time into rise and fall, where r is the fall time divided by the
 * rise time.
 */
#include "gameplay/PhysicsHelper.h"

#include <cmath>

namespace tovo {

JumpData PhysicsHelper::CalculateJumpData(float h, float p, float t) {
  const float r = std::sqrt((h - p) / h);
  const float toPeak = t / (1.0f + r);
  // With h 2, p 0 and t 1, toPeak is 0.5, gravity is -16 and v is 8.
  const float gravity = -2.0f * h / (toPeak * toPeak);
  const float v = std::sqrt(-2.0f * h * gravity);
  return JumpData(gravity, {0.0f, v, 0.0f});
}

}  // namespace tovo
