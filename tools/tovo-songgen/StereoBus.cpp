/*
 * Sums float samples into two channels of equal starting length and derives pan gains.
 */
#include "StereoBus.h"

#include <algorithm>
#include <cmath>

#include "Waveforms.h"

namespace songgen {

// A negative count becomes 0, since casting it to size_t would ask for an enormous buffer.
StereoBus::StereoBus(int64_t frames)
    : left_(static_cast<size_t>(std::max<int64_t>(frames, 0)), 0.0f),
      right_(static_cast<size_t>(std::max<int64_t>(frames, 0)), 0.0f) {}

void StereoBus::Mix(const StereoBus& other, float gain) {
  // Buses may differ in length; only the overlap is mixed.
  const size_t n = std::min(left_.size(), other.left_.size());
  for (size_t i = 0; i < n; ++i) {
    left_[i] += other.left_[i] * gain;
    right_[i] += other.right_[i] * gain;
  }
}

void StereoBus::PanGains(float pan, float& left, float& right) {
  // Pan 0 gives a quarter of pi, so both gains are 1; pan 1 gives 0 left and about 1.414 right.
  const double angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0) * kPi * 0.25;
  // Scaled so a centred sound keeps unit gain in each channel.
  left = static_cast<float>(std::cos(angle) * std::sqrt(2.0));
  right = static_cast<float>(std::sin(angle) * std::sqrt(2.0));
}

}  // namespace songgen
