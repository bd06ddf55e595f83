/*
 * Stateless formulas for dragging past an end, springing back and coasting; the caller keeps
 * position and velocity between frames.
 */
#include "platform/ui/ScrollPhysics.h"

#include <algorithm>
#include <cmath>

namespace engine::ScrollPhysics {

float RubberBand(float overshoot, float viewSize) {
  if (viewSize <= 0) return 0;
  // An overshoot of 100 in a view of 400 shows as about 48.
  float give = 1.0f - 1.0f / (std::fabs(overshoot) * 0.55f / viewSize + 1.0f);
  return std::copysign(give * viewSize, overshoot);
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  if (dt <= 0) return current;
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * dt;
  // Approximates exp(−x) and stays stable for long frames.
  float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * decay;
  float out = target + (change + temp) * decay;
  // True once the step has reached or passed the target; it then lands there and stops.
  if ((target - current > 0) == (out > target)) {
    out = target;
    velocity = 0;
  }
  return out;
}

float Decelerate(float velocity, float rate, float dt) { return velocity * std::pow(rate, dt); }

}  // namespace engine::ScrollPhysics
