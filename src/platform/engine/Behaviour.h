#pragma once

#include <cstdint>

#include "platform/engine/Coroutine.h"

namespace engine {

class GameObject;
class Transform;

// A piece of behaviour attached to a scene object. The engine calls, in this order:
// Awake at creation (or first activation), OnEnable/OnDisable when the object becomes
// active/inactive in the hierarchy, Start once before the first Update, Update every
// frame, LateUpdate after all updates, OnDestroy when the object goes away.
class Behaviour {
 public:
  virtual ~Behaviour();
  Behaviour() = default;
  Behaviour(const Behaviour&) = delete;
  Behaviour& operator=(const Behaviour&) = delete;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  bool isActiveAndEnabled() const;
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  // Starts a step sequence owned by this behaviour; its first step runs before this
  // returns. Deactivating or destroying the owner stops it.
  CoroutineHandle StartCoroutine(Coroutine routine);
  void StopCoroutine(CoroutineHandle& handle);
  void StopAllCoroutines();

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDestroy() {}

 private:
  friend class GameObject;
  friend class Scene;
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
  bool destroyCalled_ = false;
};

}  // namespace engine
