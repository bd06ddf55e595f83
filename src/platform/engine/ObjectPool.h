#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/engine/Math.h"

namespace engine {

class GameObject;
class Transform;

// A template of scene objects: the function that builds one copy.
class Prefab {
 public:
  using Builder = std::function<GameObject*(Transform* parent)>;
  Prefab() = default;
  explicit Prefab(Builder build) : build_(std::move(build)) {}
  GameObject* Instantiate(Transform* parent) const { return build_ ? build_(parent) : nullptr; }
  explicit operator bool() const { return static_cast<bool>(build_); }

 private:
  Builder build_;
};

// A spawned copy as seen by someone who may outlive its turn: once the copy has been
// returned to the pool (and perhaps handed to someone else), the handle reads as gone.
struct PooledRef {
  GameObject* object = nullptr;
  uint32_t generation = 0;
  bool Valid() const;
  GameObject* Get() const { return Valid() ? object : nullptr; }
  void Reset() { *this = {}; }
};

// Copies of templates kept for reuse. Spawned copies are active under the given
// parent; returned ones wait, inactive, under the pool's own holder.
class ObjectPool {
 public:
  explicit ObjectPool(Transform* holder = nullptr) : holder_(holder) {}

  void SetHolder(Transform* holder) { holder_ = holder; }
  void CreatePool(const Prefab* prefab, int count);
  GameObject* Spawn(const Prefab* prefab, Transform* parent, Vector3 localPosition);
  PooledRef SpawnRef(const Prefab* prefab, Transform* parent, Vector3 localPosition);
  // Returns one copy; a copy that is not out (or not pooled) is left alone.
  void Recycle(GameObject* copy);
  void Recycle(PooledRef& ref);
  void RecycleAll(const Prefab* prefab);
  bool IsSpawned(const GameObject* copy) const;
  uint32_t GenerationOf(const GameObject* copy) const;
  int SpawnedCount(const Prefab* prefab) const;
  int TotalCount(const Prefab* prefab) const;
  void Clear();

 private:
  struct Item {
    const Prefab* prefab = nullptr;
    uint32_t generation = 1;
    bool spawned = false;
  };
  GameObject* Make(const Prefab* prefab);

  Transform* holder_;
  std::unordered_map<const GameObject*, Item> items_;
  std::unordered_map<const Prefab*, std::vector<GameObject*>> copies_;
};

}  // namespace engine
