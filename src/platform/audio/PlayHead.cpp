/*
 * Estimates the heard position by extrapolating from the latest pull, with one mutex letting the
 * device thread write while others read.
 */
#include "platform/audio/PlayHead.h"

#include <algorithm>

namespace engine {

void PlayHead::Reset(int rate, int64_t startFrame) {
  std::lock_guard lock(mutex_);
  rate_ = rate > 0 ? rate : 48000;
  pulled_ = false;
  pullFrame_ = 0;
  pullFrames_ = 0;
  pulls_ = 0;
  last_ = static_cast<double>(startFrame);
}

void PlayHead::OnPull(int64_t firstFrame, int frames, Clock::time_point at) {
  std::lock_guard lock(mutex_);
  pulled_ = true;
  pullFrame_ = firstFrame;
  pullFrames_ = std::max(frames, 0);
  pullAt_ = at;
  ++pulls_;
}

double PlayHead::PlayedFrames(Clock::time_point now) const {
  std::lock_guard lock(mutex_);
  if (!pulled_) return last_;
  const double since = std::chrono::duration<double>(now - pullAt_).count();
  // At 48000 Hz, a 512-frame pull from frame 1000 reads as 1240 after 5 ms; after 20 ms the cap
  // below holds it at 1512.
  double at = static_cast<double>(pullFrame_) + std::max(since, 0.0) * rate_;
  at = std::min(at, static_cast<double>(pullFrame_ + pullFrames_));
  last_ = std::max(last_, at);
  return last_;
}

int64_t PlayHead::pulls() const {
  std::lock_guard lock(mutex_);
  return pulls_;
}

}  // namespace engine
