/*
 * Hands out copies of prefabs and takes them back for reuse instead of building new ones each
 * time. `copies_` lists the copies made from each prefab, and `items_` holds each copy's spawned
 * flag and generation; Make fills both together. Recycling raises the generation, which is how a
 * PooledRef notices that its copy has moved on. Prefabs are keyed by address, so one must stay at
 * the same address while its copies are in use.
 */
#include "platform/engine/ObjectPool.h"

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace engine {

bool PooledRef::Valid() const {
  if (!object || !Engine::HasCurrent()) return false;
  auto& pool = Engine::Current().pool();
  // Both checks are needed: a ref taken at generation 1 fails the first once recycled, and the
  // second when the copy is out again at generation 2.
  return pool.IsSpawned(object) && pool.GenerationOf(object) == generation;
}

GameObject* ObjectPool::Make(const Prefab* prefab) {
  GameObject* go = prefab->Instantiate(holder_);
  if (!go) return nullptr;
  go->SetActive(false);
  // Covers a builder that ignored the parent it was given; otherwise SetParent returns early.
  if (holder_) go->transform()->SetParent(holder_);
  items_[go] = Item{prefab, 1, false};
  auto& list = copies_[prefab];
  list.reserve(list.size() + 16);
  list.push_back(go);
  return go;
}

// Adds `count` copies to those already there; it doesn't top up to a total.
void ObjectPool::CreatePool(const Prefab* prefab, int count) {
  if (!prefab || !*prefab) return;
  for (int i = 0; i < count; ++i) Make(prefab);
}

GameObject* ObjectPool::Spawn(const Prefab* prefab, Transform* parent, Vector3 localPosition) {
  if (!prefab || !*prefab) return nullptr;
  GameObject* free = nullptr;
  auto it = copies_.find(prefab);
  if (it != copies_.end()) {
    for (GameObject* go : it->second) {
      if (!items_[go].spawned) {
        free = go;
        break;
      }
    }
  }
  if (!free) free = Make(prefab);  // the pool grows when every copy is out
  if (!free) return nullptr;
  items_[free].spawned = true;
  // Parent and position are set before activation, so whatever activation triggers finds the copy
  // in place.
  free->transform()->SetParent(parent ? parent : holder_);
  free->transform()->SetLocalPosition(localPosition);
  free->SetActive(true);
  return free;
}

PooledRef ObjectPool::SpawnRef(const Prefab* prefab, Transform* parent, Vector3 localPosition) {
  GameObject* go = Spawn(prefab, parent, localPosition);
  return go ? PooledRef{go, GenerationOf(go)} : PooledRef{};
}

void ObjectPool::Recycle(GameObject* copy) {
  auto it = items_.find(copy);
  if (it == items_.end() || !it->second.spawned) return;
  it->second.spawned = false;
  // Zero is skipped on wrap-around, as it stands for an empty ref or an unknown copy.
  if (++it->second.generation == 0) it->second.generation = 1;
  copy->SetActive(false);
  if (holder_) copy->transform()->SetParent(holder_);
}

void ObjectPool::Recycle(PooledRef& ref) {
  if (ref.Valid()) Recycle(ref.object);
  ref.Reset();
}

void ObjectPool::RecycleAll(const Prefab* prefab) {
  auto it = copies_.find(prefab);
  if (it == copies_.end()) return;
  for (GameObject* go : it->second) Recycle(go);
}

bool ObjectPool::IsSpawned(const GameObject* copy) const {
  auto it = items_.find(copy);
  return it != items_.end() && it->second.spawned;
}

uint32_t ObjectPool::GenerationOf(const GameObject* copy) const {
  auto it = items_.find(copy);
  return it == items_.end() ? 0 : it->second.generation;
}

int ObjectPool::SpawnedCount(const Prefab* prefab) const {
  auto it = copies_.find(prefab);
  if (it == copies_.end()) return 0;
  int n = 0;
  for (GameObject* go : it->second) n += IsSpawned(go) ? 1 : 0;
  return n;
}

int ObjectPool::TotalCount(const Prefab* prefab) const {
  auto it = copies_.find(prefab);
  return it == copies_.end() ? 0 : static_cast<int>(it->second.size());
}

// Drops the bookkeeping without destroying the objects; refs to them then read as gone.
void ObjectPool::Clear() {
  items_.clear();
  copies_.clear();
}

}  // namespace engine
