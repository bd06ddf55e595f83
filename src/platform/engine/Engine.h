#pragma once

#include <functional>
#include <memory>

#include "platform/engine/Clock.h"
#include "platform/engine/CoroutineScheduler.h"
#include "platform/engine/Input.h"
#include "platform/engine/ObjectPool.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/engine/Tween.h"

namespace engine {

// One running game: its scene, clock, step sequences, tweens, pool and input. The
// newest engine is the current one that the static helpers (Time, Tweens, Input)
// act on; tests make a fresh engine per test.
//
// Frame order (Tick): clock → input routing → Start → Update → step sequences →
// tweens and delayed calls → LateUpdate → render → end-of-frame waits → destruction.
class Engine {
 public:
  explicit Engine(std::unique_ptr<Clock> clock = std::make_unique<VirtualClock>());
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& Current();
  static bool HasCurrent();

  void Tick();
  // Runs frames until `seconds` of game time have passed (or quit is asked).
  void RunFor(double seconds);
  void RunFrames(int frames);

  Scene& scene() { return *scene_; }
  TimeKeeper& time() { return time_; }
  CoroutineScheduler& scheduler() { return scheduler_; }
  TweenManager& tweens() { return tweens_; }
  ObjectPool& pool() { return pool_; }
  Input::State& input() { return input_; }
  Clock& clock() { return *clock_; }

  // Hooks the window layer installs: routing of pointer events, drawing.
  void SetInputPhase(std::function<void()> fn) { inputPhase_ = std::move(fn); }
  void SetRenderPhase(std::function<void()> fn) { renderPhase_ = std::move(fn); }

  int targetFrameRate = 60;
  // Whether the player is looking at the game (its window has the input focus). A run
  // without a window counts as looked at.
  bool focused() const { return focused_; }
  void SetFocused(bool focused) { focused_ = focused; }
  void RequestQuit() { quit_ = true; }
  bool quitRequested() const { return quit_; }

 private:
  Engine* previous_;
  std::unique_ptr<Clock> clock_;
  TimeKeeper time_;
  Input::State input_;
  CoroutineScheduler scheduler_;
  TweenManager tweens_;
  ObjectPool pool_;
  std::unique_ptr<Scene> scene_;
  std::function<void()> inputPhase_, renderPhase_;
  bool quit_ = false;
  bool focused_ = true;
};

}  // namespace engine
