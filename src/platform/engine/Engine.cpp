/*
 * Drives the frame phases and decides which engine is current. A new engine remembers the one
 * before it and restores it on destruction, so nested engines must be destroyed in reverse order.
 */
#include "platform/engine/Engine.h"

#include <cassert>

#include "platform/engine/GameObject.h"

namespace engine {

namespace {
Engine* g_current = nullptr;
}  // namespace

Engine::Engine(std::unique_ptr<Clock> clock) : previous_(g_current), clock_(std::move(clock)) {
  g_current = this;
  scene_ = std::make_unique<Scene>();
  GameObject* holder = scene_->Create("[pool]");
  // Whatever is parented to the holder is inactive in the hierarchy, since that needs every
  // ancestor active.
  holder->SetActive(false);
  pool_.SetHolder(holder->transform());
}

Engine::~Engine() {
  // Behaviours' OnDestroy may still reach the engine, so it stays current meanwhile.
  scene_->DestroyAll();
  scheduler_.StopAll();
  tweens_.KillAll();
  pool_.Clear();
  scene_.reset();
  g_current = previous_;
}

Engine& Engine::Current() {
  assert(g_current && "no engine is running");
  return *g_current;
}

bool Engine::HasCurrent() { return g_current != nullptr; }

void Engine::Tick() {
  // Comes first because the later phases work with this frame's times.
  time_.Advance(clock_->Now());
  input_.BeginFrame();
  if (inputPhase_) inputPhase_();
  scene_->RunStarts();
  scene_->RunUpdates();
  scheduler_.ResumeDue(time_.frameCount, time_.time, time_.unscaledTime);
  tweens_.Update(static_cast<float>(time_.delta), static_cast<float>(time_.unscaledDelta));
  scene_->RunLateUpdates();
  if (renderPhase_) renderPhase_();
  scheduler_.ResumeEndOfFrame();
  scene_->FlushDestroyed();
  input_.EndFrame();
}

void Engine::RunFor(double seconds) {
  double end = time_.time + seconds;
  while (time_.time + 1e-9 < end && !quit_) Tick();
}

void Engine::RunFrames(int frames) {
  for (int i = 0; i < frames && !quit_; ++i) Tick();
}

}  // namespace engine
