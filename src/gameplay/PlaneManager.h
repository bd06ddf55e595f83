#pragma once

#include "gameplay/MapState.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/ObjectPool.h"

namespace engine {
class GameObject;
}

namespace tovo {

// The tile spawner: turns the level's records into visible tiles a few at a time,
// just ahead of the ball, each with its progress text and star, all from pools.
//
// The templates and pool sizes are set before the object first becomes active (its
// Awake fills the pools).
class PlaneManager : public engine::Behaviour {
 public:
  engine::Prefab planeTemplate;
  engine::GameObject* firstPlane = nullptr;
  engine::Prefab planeTextTemplate;
  engine::Prefab planeStar1Template, planeStar2Template, planeStar3Template;

  int numOfPlane = 5;
  float spawnTime = 0.5f;
  int currPlaneIndex = 0;
  float spawnElapsed = 0.0f;
  MapState* lastMapState = nullptr;  // not owned: a tile of the level, or this spawner's own empty record

  // Copies made ready at creation; a pool that runs dry grows by one copy at a time.
  int planePoolSize = 10;
  int textPoolSize = 2;
  int starPoolSize = 1;

  void InitGame(int rebornIndex);
  // Makes what the floating texts are drawn with, at every size they can take.
  void PrepareTexts();
  void ResetGame();
  void SpawnPlane();
  engine::PooledRef SpawnPlanText(const MapState& ms);
  engine::PooledRef SpawnPlaneStar(const MapState& ms);

  const engine::Prefab* StarTemplate(int checkPoint) const;

 protected:
  void Awake() override;
  void LateUpdate() override;

 private:
  // The tile a continue re-centred, with what the level had there, so a restart or the
  // next continue plays the level as it was built.
  void PutBackRecentred();

  MapState empty_;
  MapState* recentred_ = nullptr;
  int recentredIndex_ = -1;
  float recentredX_ = 0.0f, recentredSpeed_ = 0.0f;
  int recentredLane_ = 0;
  int resumeIndex_ = -1;  // the tile a continue starts on: already scored
};

}  // namespace tovo
