/*
 * Tracks a component's enabled state and ties its coroutines to it as their owner in the engine's
 * scheduler. Hooks run from SetEnabled only while the game object is active in the hierarchy.
 */
#include "platform/engine/Behaviour.h"

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"

namespace engine {

Behaviour::~Behaviour() = default;

Transform* Behaviour::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

bool Behaviour::isActiveAndEnabled() const { return enabled_ && gameObject_ && gameObject_->activeInHierarchy(); }

void Behaviour::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!gameObject_ || !gameObject_->activeInHierarchy()) return;
  if (enabled && !enabledCalled_) {
    // Set before the hook runs, so disabling the behaviour from inside OnEnable still reaches
    // OnDisable.
    enabledCalled_ = true;
    OnEnable();
  } else if (!enabled && enabledCalled_) {
    enabledCalled_ = false;
    OnDisable();
  }
}

CoroutineHandle Behaviour::StartCoroutine(Coroutine routine) {
  // A behaviour without a game object passes this check.
  if (gameObject_ && !gameObject_->activeInHierarchy()) {
    Log::Write("StartCoroutine refused: '" + gameObject_->name() + "' is not active");
    return {};
  }
  return Engine::Current().scheduler().Start(std::move(routine), this);
}

void Behaviour::StopCoroutine(CoroutineHandle& handle) {
  if (handle) Engine::Current().scheduler().Stop(handle);
  // The caller's handle is cleared even if it was already empty.
  handle.Reset();
}

void Behaviour::StopAllCoroutines() { Engine::Current().scheduler().StopAllOwnedBy(this); }

}  // namespace engine
