#include "app/IdleRedraw.h"

namespace tovo {

bool IdleRedraw::ShouldDraw(double now, bool moving) {
  if (moving) lastMoving_ = now;
  // A hair under the period, so a frame that comes a little early is not put off a whole one.
  const bool due = now - lastDrawn_ >= 1.0 / kIdleFramesPerSecond - 0.004;
  if (now - lastMoving_ < kHoldSeconds || due) {
    lastDrawn_ = now;
    return true;
  }
  return false;
}

}  // namespace tovo
