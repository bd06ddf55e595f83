#include "Limiter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace songgen {

Limiter::Limiter(float ceiling, double attackSeconds, double releaseSeconds, double sampleRate)
    : ceiling_(ceiling), attack_(attackSeconds), release_(releaseSeconds), rate_(sampleRate) {}

float Limiter::Process(StereoBus& bus) const {
  auto& l = bus.left();
  auto& r = bus.right();
  const size_t n = l.size();
  if (n == 0) return 1.0f;
  std::vector<float> gain(n);
  for (size_t i = 0; i < n; ++i) {
    const float peak = std::max(std::fabs(l[i]), std::fabs(r[i]));
    gain[i] = peak > ceiling_ ? ceiling_ / peak : 1.0f;
  }
  // Backwards: fall towards each peak over the attack time, so it is already met.
  const float attackStep = static_cast<float>(1.0 / std::max(1.0, attack_ * rate_));
  for (size_t i = n - 1; i-- > 0;) gain[i] = std::min(gain[i], gain[i + 1] + attackStep);
  // Forwards: recover smoothly, never above what the peaks allow.
  const float releaseCoef = static_cast<float>(1.0 - std::exp(-1.0 / (release_ * rate_)));
  float g = gain[0];
  float deepest = 1.0f;
  for (size_t i = 0; i < n; ++i) {
    g = std::min(gain[i], g + (1.0f - g) * releaseCoef);
    deepest = std::min(deepest, g);
    l[i] *= g;
    r[i] *= g;
  }
  return deepest;
}

}  // namespace songgen
