/*
 * Turns linear progress into eased progress, one formula per curve, pinned to exactly 0 up to the
 * start and 1 from the end on.
 */
#pragma once

#include <cmath>

namespace engine {

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InSine, OutSine, InOutSine, OutCubic, OutBack };

inline float Evaluate(Ease ease, float t) {
  constexpr float kPiF = 3.14159265358979f;
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return -t * (t - 2);
    // Both halves give 0.5 at t = 0.5, so the curve has no jump.
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
    case Ease::InSine: return 1 - std::cos(t * kPiF * 0.5f);
    case Ease::OutSine: return std::sin(t * kPiF * 0.5f);
    case Ease::InOutSine: return -0.5f * (std::cos(kPiF * t) - 1);
    case Ease::OutCubic: { float u = t - 1; return u * u * u + 1; }
    // Overshoots before settling: t = 0.5 gives about 1.088.
    case Ease::OutBack: { constexpr float s = 1.70158f; float u = t - 1; return u * u * ((s + 1) * u + s) + 1; }
  }
  return t;
}

}  // namespace engine
