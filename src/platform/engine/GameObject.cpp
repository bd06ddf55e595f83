/*
 * Turns changes of the active flags into behaviour callbacks. An object is active in the hierarchy
 * only if it and all its ancestors are, so one SetActive can reach a whole subtree. Flags on each
 * behaviour keep Awake to a single call and pair OnEnable with OnDisable.
 */
#include "platform/engine/GameObject.h"

#include "platform/engine/Behaviour.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"

namespace engine {

GameObject::GameObject(Scene* scene, std::string name) : scene_(scene), name_(std::move(name)), transform_(this) {}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
  for (const Transform* t = &transform_; t; t = t->parent()) {
    if (!t->gameObject()->activeSelf_) return false;
  }
  return true;
}

void GameObject::Attach(std::unique_ptr<Behaviour> b) {
  Behaviour* raw = b.get();
  raw->gameObject_ = this;
  behaviours_.push_back(std::move(b));
  scene_->Register(raw);
  if (activeInHierarchy() && !destroyed_) {
    raw->awoken_ = true;
    raw->Awake();
    // Checked again because Awake may have disabled the behaviour or deactivated the object.
    if (raw->enabled_ && !raw->enabledCalled_ && activeInHierarchy()) {
      raw->enabledCalled_ = true;
      raw->OnEnable();
    }
  }
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  bool was = activeInHierarchy();
  activeSelf_ = active;
  // Under an inactive parent the flag changes but hierarchy activity does not, so no callbacks
  // run.
  if (was != activeInHierarchy()) PropagateActivity(was);
}

void GameObject::PropagateActivity(bool wasActive) {
  bool now = !wasActive;
  // Index loops: a callback may add behaviours or children meanwhile.
  for (size_t i = 0; i < behaviours_.size(); ++i) {
    Behaviour* b = behaviours_[i].get();
    if (now) {
      if (!b->awoken_) {
        b->awoken_ = true;
        b->Awake();
      }
      if (b->enabled_ && !b->enabledCalled_ && activeInHierarchy()) {
        b->enabledCalled_ = true;
        b->OnEnable();
      }
    } else {
      if (b->enabledCalled_) {
        b->enabledCalled_ = false;
        b->OnDisable();
      }
      // Follows OnDisable, so sequences started in that callback are stopped too.
      if (Engine::HasCurrent()) Engine::Current().scheduler().StopAllOwnedBy(b);
    }
  }
  for (size_t i = 0; i < transform_.children().size(); ++i) {
    GameObject* child = transform_.children()[i]->gameObject();
    // A child whose own flag is off is inactive before and after, and so is everything below it.
    if (child->activeSelf_) child->PropagateActivity(wasActive);
  }
}

}  // namespace engine
