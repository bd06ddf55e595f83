#include "platform/audio/SoftLimiter.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr int kAttackFrames = 32;
constexpr float kReleaseSeconds = 0.15f;

inline float Knee(float x) {
  const float a = std::fabs(x);
  if (a <= SoftLimiter::kKnee) return x;
  constexpr float kRoom = 1.0f - SoftLimiter::kKnee;
  const float shaped = SoftLimiter::kKnee + kRoom * std::tanh((a - SoftLimiter::kKnee) / kRoom);
  return std::copysign(shaped, x);
}

}  // namespace

void SoftLimiter::Process(float* stereo, int frames, int sampleRate) {
  const int values = frames * 2;
  float peak = 0.0f;
  for (int i = 0; i < values; ++i) {
    if (!std::isfinite(stereo[i])) stereo[i] = 0.0f;
    peak = std::max(peak, std::fabs(stereo[i]));
  }
  // Gain reduction, 0 at unity. Kept as the distance from 1 because a gain just
  // under 1 cannot creep up in float steps finer than its rounding.
  const float target = peak > 1.0f ? 1.0f - 1.0f / peak : 0.0f;
  if (target == 0.0f && reduction_ == 0.0f) {
    if (peak > kKnee) {
      for (int i = 0; i < values; ++i) stereo[i] = Knee(stereo[i]);
    }
    return;
  }

  const float attackStep = std::max(0.0f, (target - reduction_) / kAttackFrames);
  const float release =
      std::exp(-1.0f / (kReleaseSeconds * static_cast<float>(std::max(sampleRate, 1))));
  float d = reduction_;
  for (int n = 0; n < frames; ++n) {
    d = d < target ? std::min(target, d + attackStep) : std::max(target, d * release);
    const float g = 1.0f - d;
    stereo[2 * n] = Knee(stereo[2 * n] * g);
    stereo[2 * n + 1] = Knee(stereo[2 * n + 1] * g);
  }
  // Close enough to unity to stop riding the gain.
  reduction_ = d < 1e-5f ? 0.0f : d;
}

}  // namespace engine
