/*
 * Owns the game objects and runs their behaviours in passes over one registration-ordered list.
 * Destroy just marks and queues an object; FlushDestroyed later takes it apart through TearDown,
 * which DestroyImmediate and DestroyAll reach directly. During passes the behaviour list may grow
 * at the end or gain null slots, but it isn't shortened until the flush.
 */
#include "platform/engine/Scene.h"

#include <algorithm>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace engine {

Scene::Scene() {
  objects_.reserve(1024);
  behaviours_.reserve(1024);
  pendingDestroy_.reserve(64);
}

Scene::~Scene() { DestroyAll(); }

GameObject* Scene::Create(std::string name, GameObject* parent) {
  objects_.push_back(std::make_unique<GameObject>(this, std::move(name)));
  GameObject* go = objects_.back().get();
  if (parent) go->transform()->SetParent(parent->transform());
  return go;
}

void Scene::Register(Behaviour* b) { behaviours_.push_back(b); }

void Scene::Unregister(Behaviour* b) {
  auto it = std::find(behaviours_.begin(), behaviours_.end(), b);
  if (it != behaviours_.end()) {
    *it = nullptr;
    compactBehaviours_ = true;
  }
}

void Scene::Destroy(GameObject* object) {
  if (!object || object->destroyed_) return;
  object->destroyed_ = true;
  pendingDestroy_.push_back(object);
}

void Scene::TearDown(GameObject* object) {
  // Children first, last child first, so each one still sees its parent.
  while (object->transform()->childCount() > 0) {
    // The child's own teardown detaches it from this object, which is what shortens the list and
    // ends the loop.
    GameObject* child = object->transform()->GetChild(object->transform()->childCount() - 1)->gameObject();
    TearDown(child);
  }
  // Every OnDisable on the object runs before the first OnDestroy. The flags change before each
  // call, so a nested teardown doesn't repeat it.
  for (auto& b : object->behaviours_) {
    if (b->enabledCalled_) {
      b->enabledCalled_ = false;
      b->OnDisable();
    }
  }
  for (auto& b : object->behaviours_) {
    if (Engine::HasCurrent()) Engine::Current().scheduler().StopAllOwnedBy(b.get());
    if (b->awoken_ && !b->destroyCalled_) {
      b->destroyCalled_ = true;
      b->OnDestroy();
    }
    Unregister(b.get());
  }
  if (Engine::HasCurrent()) Engine::Current().tweens().Kill(object->transform());
  object->transform()->SetParent(nullptr);
  // Drops any queued entry before the object is freed, so the flush never meets a dangling
  // pointer.
  pendingDestroy_.erase(std::remove(pendingDestroy_.begin(), pendingDestroy_.end(), object), pendingDestroy_.end());
  auto it = std::find_if(objects_.begin(), objects_.end(), [&](auto& p) { return p.get() == object; });
  if (it != objects_.end()) objects_.erase(it);
}

void Scene::DestroyImmediate(GameObject* object) {
  if (object) TearDown(object);
}

void Scene::DestroyAll() {
  while (!objects_.empty()) {
    // Tear down roots; children go with them.
    GameObject* root = nullptr;
    for (auto& o : objects_) {
      if (!o->transform()->parent()) {
        root = o.get();
        break;
      }
    }
    // Falls back to the last object if no root is found, so each round still removes something.
    if (!root) root = objects_.back().get();
    TearDown(root);
  }
  behaviours_.clear();
  pendingDestroy_.clear();
}

// Returns the first match in creation order, passing over objects already marked for removal.
GameObject* Scene::Find(std::string_view name) const {
  for (auto& o : objects_) {
    if (!o->destroyed_ && o->name() == name && o->activeInHierarchy()) return o.get();
  }
  return nullptr;
}

void Scene::RunStarts() {
  // The count is fixed up front, so behaviours registered during the pass wait for the next.
  // Indexing, unlike iterators, survives the vector growing.
  const size_t count = behaviours_.size();
  for (size_t i = 0; i < count; ++i) {
    Behaviour* b = behaviours_[i];
    if (b && !b->started_ && b->isActiveAndEnabled()) {
      b->started_ = true;
      b->Start();
    }
  }
}

void Scene::RunUpdates() {
  const size_t count = behaviours_.size();
  for (size_t i = 0; i < count; ++i) {
    Behaviour* b = behaviours_[i];
    if (b && b->started_ && b->isActiveAndEnabled()) b->Update();
  }
}

void Scene::RunLateUpdates() {
  const size_t count = behaviours_.size();
  for (size_t i = 0; i < count; ++i) {
    Behaviour* b = behaviours_[i];
    if (b && b->started_ && b->isActiveAndEnabled()) b->LateUpdate();
  }
}

void Scene::FlushDestroyed() {
  // TearDown removes the entry, so the queue shrinks. Objects that OnDestroy handlers queue are
  // handled in this same flush.
  while (!pendingDestroy_.empty()) {
    GameObject* o = pendingDestroy_.back();
    TearDown(o);
  }
  if (compactBehaviours_) {
    std::erase(behaviours_, nullptr);
    compactBehaviours_ = false;
  }
}

}  // namespace engine
