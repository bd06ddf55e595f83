#pragma once

#include "platform/engine/Math.h"

namespace tovo {

// The parameters of one hop: its downward pull and its take-off velocity (only the
// upward part moves the ball; the forward part is informative).
struct JumpData {
  float gravity = 0.0f;
  engine::Vector3 initialVelocity{};

  JumpData() = default;
  JumpData(float gravity_, engine::Vector3 initialVelocity_) : gravity(gravity_), initialVelocity(initialVelocity_) {}
};

}  // namespace tovo
