/*
 * Walks currPlaneIndex through the level's records and pairs them with pooled objects. LateUpdate
 * runs a timer that lets SpawnPlane put out one tile at a time while the index stays close enough
 * to the ball's. SpawnPlane fetches the text and star first, hands them to the tile's Run, then
 * stores callbacks in the record through which the landing reaches the tile. lastMapState links
 * each shown record to the one before it. InitGame may rewrite one record for a continue, and the
 * next InitGame or ResetGame restores it.
 */
#include "gameplay/PlaneManager.h"

#include <algorithm>
#include <charconv>

#include "gameplay/GameCore.h"
#include "gameplay/PlaneScript.h"
#include "gameplay/PlaneTextScript.h"
#include "gameplay/PlayerManager.h"
#include "gameplay/SpriteHelper.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/render/Renderer.h"

namespace tovo {

namespace {

engine::ObjectPool& Pool() { return engine::Engine::Current().pool(); }

// Gives the timer a head start after a reset: with spawnTime at 0.5, the first tile is due after
// 0.3 more seconds of counted time.
constexpr float kResumeElapsed = 0.2f;

}  // namespace

void PlaneManager::Awake() {
  // Pointing at the spare record lets SpawnPlane write positionX through lastMapState without a
  // null test, even for the first tile.
  lastMapState = &empty_;
  Pool().CreatePool(&planeTemplate, planePoolSize);
  // Tiles are parented here as they spawn; their list is made once, with room for a pool that grew.
  transform()->ReserveChildren(static_cast<size_t>(std::max(planePoolSize, 1)) * 2);
  Pool().CreatePool(&planeTextTemplate, textPoolSize);
  Pool().CreatePool(&planeStar1Template, starPoolSize);
  Pool().CreatePool(&planeStar2Template, starPoolSize);
  Pool().CreatePool(&planeStar3Template, starPoolSize);
}

const engine::Prefab* PlaneManager::StarTemplate(int checkPoint) const {
  switch (checkPoint) {
    case 1: return &planeStar1Template;
    case 2: return &planeStar2Template;
    case 3: return &planeStar3Template;
    default: return nullptr;
  }
}

void PlaneManager::LateUpdate() {
  const GameState s = GameCore::GameState();
  if (s == GameState::GameOver || s == GameState::Paused || s == GameState::Init) return;
  // The timer restarts even when SpawnPlane returns without a tile, so a full road is tried again
  // a whole spawnTime later.
  if (spawnElapsed >= spawnTime) {
    SpawnPlane();
    spawnElapsed = 0.0f;
  }
  spawnElapsed += engine::Time::deltaTime();
}

void PlaneManager::SpawnPlane() {
  const PlayerManager* player = GameCore::Player();
  const int ballIndex = player ? player->currentIndex : 0;
  // With the ball's index at 3 and numOfPlane at 5, record 8 may still spawn and record 9 waits.
  // The range test below ends spawning once the records run out.
  if (currPlaneIndex > ballIndex + numOfPlane) return;
  MapStateList& beats = GameCore::AllBeats();
  if (currPlaneIndex < 0 || currPlaneIndex >= static_cast<int>(beats.size())) return;
  MapState& ms = *beats[static_cast<size_t>(currPlaneIndex)];

  // Text and star come before the tile because Run takes their handles; if the tile can't be made,
  // both go straight back to the pool.
  engine::PooledRef pt = SpawnPlanText(ms);
  engine::PooledRef st = SpawnPlaneStar(ms);

  engine::PooledRef tileRef = Pool().SpawnRef(&planeTemplate, transform(), {0, 0, ms.pointZ});
  engine::GameObject* tileObject = tileRef.Get();
  PlaneScript* tile = tileObject ? tileObject->GetComponent<PlaneScript>() : nullptr;
  if (!tile) {
    // Nothing to show it with; the record stays as the builder made it.
    Pool().Recycle(pt);
    Pool().Recycle(st);
    Pool().Recycle(tileRef);
    ++currPlaneIndex;
    return;
  }
  tile->self = tileRef;
  tile->givesPoint = ms.index != resumeIndex_;
  tile->Run(ms, pt, st);

  // The callbacks hold the tile's handle: once the copy is back in the pool (and maybe
  // showing another record) a stale callback does nothing.
  ms.onPlayerCollider = [tile, tileRef] {
    if (tileRef.Valid()) tile->Disappear();
  };
  ms.onBGChangeSprite = [tile, tileRef] {
    if (tileRef.Valid()) tile->ChangeSprite();
  };
  // The first tile gets null instead of the spare record, so a moving tile with no predecessor has
  // nowhere to report its x.
  ms.last = lastMapState == &empty_ ? nullptr : lastMapState;
  const engine::Transform* shown = tile->displayer ? tile->displayer->transform() : tileObject->transform();
  const engine::Vector3 body = shown->position();
  // A record's positionX holds the x of the tile after it, not its own. The ball's landing test
  // reads it from the record it took off from, so this write must go to the previous record before
  // lastMapState moves on.
  lastMapState->positionX = body.x;
  lastMapState = &ms;
  ++currPlaneIndex;
}

engine::PooledRef PlaneManager::SpawnPlanText(const MapState& ms) {
  char buffer[16];
  std::string_view text;
  if (ms.isFirst && ms.loop >= 1) {
    text = PlaneTextScript::kSpeedUp;
  } else if (ms.percent >= 1) {
    // One byte of the buffer is held back so that the percent sign always fits after the digits.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer) - 1, ms.percent);
    if (ec != std::errc()) return {};
    *end++ = '%';
    text = std::string_view(buffer, static_cast<size_t>(end - buffer));
  } else {
    return {};
  }
  engine::PooledRef ref = Pool().SpawnRef(&planeTextTemplate, transform(), {0, 0, ms.pointZ});
  engine::GameObject* object = ref.Get();
  PlaneTextScript* script = object ? object->GetComponent<PlaneTextScript>() : nullptr;
  // The handle is returned even without a script, so the caller can still place the copy and
  // recycle it.
  if (!script) return ref;
  script->self = ref;
  script->Run(text);
  return ref;
}

engine::PooledRef PlaneManager::SpawnPlaneStar(const MapState& ms) {
  const engine::Prefab* star = StarTemplate(ms.checkPoint);
  // A checkPoint outside 1 to 3 gives an empty handle, and the tile is shown without a star.
  if (!star) return {};
  return Pool().SpawnRef(star, transform(), {0, 0, ms.pointZ});
}

void PlaneManager::PutBackRecentred() {
  MapStateList& beats = GameCore::AllBeats();
  // The stored pointer is compared with the record now at that index before it is written through.
  // If the list holds another record there, the saved values are dropped.
  const bool same = recentredIndex_ >= 0 && recentredIndex_ < static_cast<int>(beats.size()) &&
                    beats[static_cast<size_t>(recentredIndex_)].get() == recentred_;
  if (same) {
    recentred_->pointX = recentredX_;
    recentred_->lane = recentredLane_;
    recentred_->speedMove = recentredSpeed_;
  }
  recentred_ = nullptr;
  recentredIndex_ = -1;
}

void PlaneManager::ResetGame() {
  PutBackRecentred();
  resumeIndex_ = -1;
  Pool().RecycleAll(&planeTemplate);
  Pool().RecycleAll(&planeTextTemplate);
  Pool().RecycleAll(&planeStar1Template);
  Pool().RecycleAll(&planeStar2Template);
  Pool().RecycleAll(&planeStar3Template);
  empty_ = MapState{};
  lastMapState = &empty_;
  currPlaneIndex = 0;
  spawnElapsed = kResumeElapsed;
}

void PlaneManager::PrepareTexts() {
  engine::Renderer* renderer = engine::Renderer::Current();
  if (!renderer) return;
  // The texts over the tiles grow from a speck to the size of the screen as the road
  // brings them near: all their sizes are made before the run, not while it plays.
  renderer->PrepareText(PlaneTextScript::kSpeedUp, PlaneTextScript::kBold);
  renderer->PrepareText("100%", PlaneTextScript::kBold);
}

void PlaneManager::InitGame(int rebornIndex) {
  PrepareTexts();
  // This has to come before the new values are saved. A second continue on the same tile would
  // otherwise save the centred values as if they were the level's own.
  PutBackRecentred();
  currPlaneIndex = rebornIndex;
  resumeIndex_ = -1;
  MapStateList& beats = GameCore::AllBeats();
  if (rebornIndex >= 1 && rebornIndex < static_cast<int>(beats.size())) {
    MapState& restart = *beats[static_cast<size_t>(rebornIndex)];
    recentred_ = &restart;
    recentredIndex_ = rebornIndex;
    recentredX_ = restart.pointX;
    recentredLane_ = restart.lane;
    recentredSpeed_ = restart.speedMove;
    resumeIndex_ = rebornIndex;
    // The ball restarts at x 0, so the tile under it is moved to the middle, marked lane 2 and
    // kept from sliding. Index 0 and indexes outside the list skip this.
    restart.pointX = 0.0f;
    restart.lane = 2;
    restart.speedMove = 0.0f;
  }
}

}  // namespace tovo
