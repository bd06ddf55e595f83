#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

namespace engine {

// The play position of a device that pulls buffers from the mixer on its own thread.
// Each pull is stamped with the monotonic clock: the frames before it have been heard
// by then, and from there the position moves on at the device's nominal rate, never
// past the end of the buffer just handed over (a late pull holds it there) and never
// back. A device whose clock runs fast pulls early, and the position steps forward.
class PlayHead {
 public:
  using Clock = std::chrono::steady_clock;

  // `startFrame`: the mixer's count when the device opens.
  void Reset(int rate, int64_t startFrame);
  // Device thread: `firstFrame` is the mixer frame the pulled buffer starts at.
  void OnPull(int64_t firstFrame, int frames, Clock::time_point at = Clock::now());
  // Any thread.
  double PlayedFrames(Clock::time_point now = Clock::now()) const;
  int64_t pulls() const;

 private:
  mutable std::mutex mutex_;
  double rate_ = 48000;
  bool pulled_ = false;
  int64_t pullFrame_ = 0;
  int pullFrames_ = 0;
  int64_t pulls_ = 0;
  Clock::time_point pullAt_{};
  mutable double last_ = 0;
};

}  // namespace engine
