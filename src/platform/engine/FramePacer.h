#pragma once

#include <array>

namespace engine {

// Holds a windowed frame loop to the engine's target frame rate when nothing else does.
// Where presenting a frame waits for the display (vsync), frames already come at the
// display's pace and the pacer adds nothing, whatever that pace is. Where presenting
// does not wait (vsync off in the driver, the software renderer, a virtual display),
// the loop would spin at hundreds of frames a second on every core; there each frame
// is made to last one period of the target frame rate.
class FramePacer {
 public:
  // Frames judged at a time, and the share of the display's refresh period below which
  // the median frame shows that presenting does not wait for the display.
  static constexpr int kFrames = 31;
  static constexpr double kUnpacedShare = 0.5;

  // `refreshHz`: the display's refresh rate, 0 when unknown (then 60 is assumed).
  explicit FramePacer(double refreshHz);

  // After each frame, the seconds it took (updates, drawing and presenting, without any
  // wait the pacer asked for); returns the seconds to wait before the next one.
  double AfterFrame(double frameSeconds, int targetFrameRate);

  // Whether the last frames came quicker than the display could show them.
  bool unpaced() const { return unpaced_; }

 private:
  double refreshPeriod_;
  std::array<double, kFrames> recent_{};
  int count_ = 0;
  int next_ = 0;
  bool unpaced_ = false;
};

}  // namespace engine
