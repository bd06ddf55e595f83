#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Behaviour;
class GameObject;

// Owns the scene objects and drives their behaviours' per-frame calls. Objects and
// behaviours created during a frame join the update lists at a fixed point (they get
// Start and Update from the next pass on); destruction takes effect at the end of the
// frame, so a behaviour that spawns or destroys others never breaks the loop.
class Scene {
 public:
  Scene();
  ~Scene();

  GameObject* Create(std::string name, GameObject* parent = nullptr);
  // Removal at the end of this frame, children included.
  void Destroy(GameObject* object);
  // Removal now; only for teardown and tests.
  void DestroyImmediate(GameObject* object);
  void DestroyAll();

  GameObject* Find(std::string_view name) const;  // active objects only, as a name lookup expects
  int objectCount() const { return static_cast<int>(objects_.size()); }

  void RunStarts();
  void RunUpdates();
  void RunLateUpdates();
  void FlushDestroyed();

 private:
  friend class GameObject;
  void Register(Behaviour* b);
  void Unregister(Behaviour* b);
  void TearDown(GameObject* object);

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Behaviour*> behaviours_;
  std::vector<GameObject*> pendingDestroy_;
  bool compactBehaviours_ = false;
};

}  // namespace engine
