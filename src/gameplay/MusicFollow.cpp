/*
 * Compares the heard song position with the hop clock and returns a correction for the frame,
 * remembering the last heard position and how long it has stood still.
 */
#include "gameplay/MusicFollow.h"

#include <algorithm>
#include <cmath>

namespace tovo {

void MusicFollow::Reset() {
  lastError = 0;
  following = false;
  nudged = false;
  lastHeard_ = -1;
  still_ = 0;
}

double MusicFollow::Follow(bool known, double heard, double clock, double step, double dt) {
  following = false;
  nudged = false;
  if (!known || !std::isfinite(heard) || !std::isfinite(clock)) {
    lastHeard_ = -1;
    still_ = 0;
    return 0.0;
  }
  if (heard == lastHeard_ && step > 0) {
    still_ += dt;
  } else {
    still_ = 0;
  }
  lastHeard_ = heard;
  if (still_ > staleAfter) return 0.0;

  const double error = heard - clock;
  lastError = error;
  following = true;
  if (std::fabs(error) <= deadBand) return 0.0;
  nudged = true;
  if (error > snapAhead) return error;
  // With dt 0.016 and followTime 0.06 the share is about 0.27, so an error of 0.01 returns about
  // 0.0027.
  const double share = followTime > 0 ? std::min(1.0, std::max(dt, 0.0) / followTime) : 1.0;
  return std::max(error * share, -std::max(step, 0.0));
}

}  // namespace tovo
