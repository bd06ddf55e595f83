#pragma once

#include <cstdint>

namespace engine {

// Frame times of the running engine. `time` is scaled game time since start,
// `unscaledTime` real time; waits in scaled seconds follow `timeScale`.
class Time {
 public:
  static float deltaTime();
  static float unscaledDeltaTime();
  static float smoothDeltaTime();
  static float time();
  static double timeAsDouble();
  static float unscaledTime();
  static double unscaledTimeAsDouble();
  static float timeScale();
  static void SetTimeScale(float scale);
  static int64_t frameCount();
  static float maximumDeltaTime();
};

// The state behind Time, advanced once per frame by the engine.
class TimeKeeper {
 public:
  // The longest frame time handed to game code; a longer stall is clipped, as
  // physics-like code expects (the smoothed time then pays back what it can).
  static constexpr double kMaxDelta = 0.25;

  void Advance(double clockNow);

  double delta = 0, unscaledDelta = 0, smoothDelta = 0;
  double time = 0, unscaledTime = 0;
  double timeScale = 1;
  int64_t frameCount = 0;

 private:
  bool started_ = false;
  bool averaged_ = false;
  double lastNow_ = 0;
  double average_ = 0;
  double realSum_ = 0, smoothSum_ = 0;
};

}  // namespace engine
