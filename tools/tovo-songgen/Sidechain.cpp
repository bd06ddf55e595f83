/*
 * Multiplies a bus by a gain that dips at each kick and then recovers exponentially. Each kick
 * governs the frames from 4 ms before it to 4 ms before the next, so with times in ascending order
 * no frame is ducked twice.
 */
#include "Sidechain.h"

#include <algorithm>
#include <cmath>

namespace songgen {

Sidechain::Sidechain(float depth, double recoverSeconds, double sampleRate)
    : depth_(std::clamp(depth, 0.0f, 0.95f)), recover_(recoverSeconds), rate_(sampleRate) {}

void Sidechain::Process(StereoBus& bus, const std::vector<double>& kickTimes) const {
  if (depth_ <= 0.0f || kickTimes.empty()) return;
  auto& l = bus.left();
  auto& r = bus.right();
  const int64_t frames = bus.frames();
  const double fall = 0.004;  // the duck lands just as the kick starts
  for (size_t k = 0; k < kickTimes.size(); ++k) {
    // After the last kick the far-off time lets the recovery run to the end of the bus.
    const double next = k + 1 < kickTimes.size() ? kickTimes[k + 1] : 1e9;
    const int64_t from = std::max<int64_t>(0, std::llround((kickTimes[k] - fall) * rate_));
    const int64_t to = std::min<int64_t>(frames, std::llround((next - fall) * rate_));
    for (int64_t i = from; i < to; ++i) {
      const double t = static_cast<double>(i) / rate_ - kickTimes[k];
      // Rises from 0 to 1 before the kick, then decays: depth 0.5 gives a gain of 0.5 on the kick
      // and about 0.82 one recover_ later.
      const double amount = t < 0.0 ? (t + fall) / fall : std::exp(-t / recover_);
      const float g = 1.0f - depth_ * static_cast<float>(std::clamp(amount, 0.0, 1.0));
      l[static_cast<size_t>(i)] *= g;
      r[static_cast<size_t>(i)] *= g;
    }
  }
}

}  // namespace songgen
