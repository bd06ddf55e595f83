#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/Transform.h"

namespace engine {

class Behaviour;
class Scene;

// A named scene object: a transform, an active flag and its behaviours. Objects are
// owned by their scene; create them with Scene::Create and remove them with Destroy.
class GameObject {
 public:
  GameObject(Scene* scene, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  Transform* transform() { return &transform_; }
  const Transform* transform() const { return &transform_; }
  Scene* scene() const { return scene_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  // Calls OnEnable/OnDisable on every behaviour whose hierarchy activity changes.
  void SetActive(bool active);

  // Adds a behaviour. Awake runs at once when the object is active in the hierarchy,
  // else on its first activation; OnEnable follows when active.
  template <typename T, typename... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Behaviour, T>);
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = owned.get();
    Attach(std::move(owned));
    return raw;
  }

  template <typename T>
  T* GetComponent() const {
    for (auto& b : behaviours_) {
      if (auto* t = dynamic_cast<T*>(b.get())) return t;
    }
    return nullptr;
  }
  template <typename T>
  T* GetComponentInChildren() const {
    if (auto* t = GetComponent<T>()) return t;
    for (auto* c : transform_.children()) {
      if (auto* t = c->gameObject()->GetComponentInChildren<T>()) return t;
    }
    return nullptr;
  }
  const std::vector<std::unique_ptr<Behaviour>>& behaviours() const { return behaviours_; }

  bool destroyed() const { return destroyed_; }

 private:
  friend class Scene;
  void Attach(std::unique_ptr<Behaviour> b);
  void PropagateActivity(bool wasActive);

  Scene* scene_;
  std::string name_;
  Transform transform_;
  bool activeSelf_ = true;
  bool destroyed_ = false;
  std::vector<std::unique_ptr<Behaviour>> behaviours_;
};

}  // namespace engine
