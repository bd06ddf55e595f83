#pragma once

#include <chrono>

namespace engine {

// Where frame times come from: the high-resolution counter in the game, a fixed step
// in tests and headless runs.
class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since the clock's own start; called once per frame.
  virtual double Now() = 0;
};

class RealClock final : public Clock {
 public:
  double Now() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Advances by exactly one step per frame, whatever the machine is doing.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(double step = 1.0 / 60.0) : step_(step) {}
  double Now() override {
    double t = now_;
    now_ += step_;
    return t;
  }
  void SetStep(double step) { step_ = step; }
  double step() const { return step_; }
  // Lets a test stretch one frame (a stall) without changing the step.
  void Stall(double seconds) { now_ += seconds; }

 private:
  double step_;
  double now_ = 0;
};

}  // namespace engine
