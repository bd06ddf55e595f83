#include "platform/engine/Time.h"

#include <algorithm>

#include "platform/engine/Engine.h"

namespace engine {

namespace {
const TimeKeeper& Keeper() { return Engine::Current().time(); }
}  // namespace

float Time::deltaTime() { return static_cast<float>(Keeper().delta); }
float Time::unscaledDeltaTime() { return static_cast<float>(Keeper().unscaledDelta); }
float Time::smoothDeltaTime() { return static_cast<float>(Keeper().smoothDelta); }
float Time::time() { return static_cast<float>(Keeper().time); }
double Time::timeAsDouble() { return Keeper().time; }
float Time::unscaledTime() { return static_cast<float>(Keeper().unscaledTime); }
double Time::unscaledTimeAsDouble() { return Keeper().unscaledTime; }
float Time::timeScale() { return static_cast<float>(Keeper().timeScale); }
void Time::SetTimeScale(float scale) { Engine::Current().time().timeScale = std::max(0.0f, scale); }
int64_t Time::frameCount() { return Keeper().frameCount; }
float Time::maximumDeltaTime() { return static_cast<float>(TimeKeeper::kMaxDelta); }

void TimeKeeper::Advance(double clockNow) {
  double raw = started_ ? clockNow - lastNow_ : 0.0;
  if (!started_) {
    started_ = true;
  }
  lastNow_ = clockNow;
  raw = std::max(0.0, raw);
  double real = std::min(raw, kMaxDelta);

  unscaledDelta = real;
  delta = real * timeScale;
  unscaledTime += real;
  time += delta;
  ++frameCount;

  // The smoothed time follows a running average, plus a share of whatever the sum of
  // smoothed frames still owes the sum of real ones: a stalled frame is paid back over
  // the next few frames instead of being lost, so anything timed by it keeps in step
  // with the music. With a steady frame time both sums stay equal and the smoothed
  // frame is that frame time exactly.
  if (!averaged_ && real > 0) {
    average_ = real;
    averaged_ = true;
  }
  average_ += 0.2 * (real - average_);
  realSum_ += real;
  double owed = realSum_ - smoothSum_;
  double smooth = average_ + 0.25 * (owed - average_);
  smooth = std::clamp(smooth, 0.0, std::max(owed, 0.0));
  if (owed - smooth < 1e-12 && owed - smooth > -1e-12) smooth = owed;
  smoothSum_ += smooth;
  smoothDelta = smooth * timeScale;
}

}  // namespace engine
