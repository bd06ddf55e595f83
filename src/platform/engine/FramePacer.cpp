/*
 * Uses the median of recent frame times to tell whether presenting waits for the display, and if
 * not, returns the rest of the target period.
 */
#include "platform/engine/FramePacer.h"

#include <algorithm>

namespace engine {

FramePacer::FramePacer(double refreshHz) : refreshPeriod_(1.0 / (refreshHz > 0.0 ? refreshHz : 60.0)) {}

double FramePacer::AfterFrame(double frameSeconds, int targetFrameRate) {
  recent_[static_cast<size_t>(next_)] = frameSeconds;
  next_ = (next_ + 1) % kFrames;
  count_ = std::min(count_ + 1, kFrames);
  if (count_ == kFrames) {
    std::array<double, kFrames> sorted = recent_;
    std::nth_element(sorted.begin(), sorted.begin() + kFrames / 2, sorted.end());
    // At 60 Hz the limit is about 8.3 ms. A 2 ms median is unpaced, and a 2 ms frame at target 60
    // then waits about 14.7 ms.
    unpaced_ = sorted[kFrames / 2] < kUnpacedShare * refreshPeriod_;
  }
  if (!unpaced_ || targetFrameRate <= 0) return 0.0;
  return std::max(0.0, 1.0 / targetFrameRate - frameSeconds);
}

}  // namespace engine
