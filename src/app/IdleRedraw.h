#pragma once

namespace tovo {

// Which frames a window draws. While something moves (a run, a tween, the player's hand
// on the mouse) every frame is drawn; a still screen is drawn a few times a second, so
// slow loops still turn and late changes still show, at a fraction of the cost.
class IdleRedraw {
 public:
  // Full rate goes on this long after the last movement, so what a touch starts (a
  // list coasting, a panel sliding in) is drawn smoothly to its end.
  static constexpr double kHoldSeconds = 0.6;
  static constexpr double kIdleFramesPerSecond = 10;

  // `now` in real seconds; `moving` tells whether something moves in this frame.
  bool ShouldDraw(double now, bool moving);

 private:
  double lastMoving_ = -1e9;
  double lastDrawn_ = -1e9;
};

}  // namespace tovo
