#pragma once

#include <vector>

#include "gameplay/MapState.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"
#include "platform/engine/ObjectPool.h"

namespace engine {
class GameObject;
class SpriteRenderer;
}  // namespace engine

namespace tovo {

class PlaneTextScript;
class SpriteHelper;

// One visible tile, a pooled copy of the tile template. It stands in its lane, shows
// decoys in the other lanes when asked, slides from side to side when it is a moving
// tile, and when the ball lands on it flashes, dips, scores a point 0.2 s later and
// returns to the pool after it has lingered.
//
// The text and star it carries are held by pool handles: once a reset has returned
// them to the pool (and perhaps handed them to another tile) this tile's handles read
// as gone, so it can never hide a copy another tile now shows.
class PlaneScript : public engine::Behaviour {
 public:
  engine::GameObject* efxTransform = nullptr;
  engine::SpriteRenderer* exfSprite = nullptr;
  engine::GameObject* zoomTransform = nullptr;
  engine::PooledRef percentTxt;
  engine::PooledRef starGO;
  SpriteHelper* displayer = nullptr;
  SpriteHelper* stroker = nullptr;
  std::vector<SpriteHelper*> fakes;  // element i stands in lane i + 1
  engine::GameObject* overley = nullptr;
  engine::GameObject* overleyTransform = nullptr;
  float timeAlive = 3.0f;
  float speed = 0.0f;
  MapState* mapState = nullptr;  // not owned; this tile's record while it is out
  engine::Vector3 position{};
  // This copy's own pool handle, given by the spawner.
  engine::PooledRef self;
  // Landing here scores a point; the spawner clears it on the tile a continue resumes
  // from, which was scored when it was landed on before the fall.
  bool givesPoint = true;

  void Run(MapState& ms, engine::PooledRef pt, engine::PooledRef st);
  void Disappear();
  void ChangeSprite();

  // The text this tile shows, while its handle is still good.
  PlaneTextScript* Text() const;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  void StopAnimations();
  void FollowX(float x);

  MapState blank_;
  PlaneTextScript* text_ = nullptr;  // the component behind percentTxt
};

}  // namespace tovo
