#pragma once

#include <string>
#include <vector>

#include "gameplay/GameState.h"
#include "gameplay/MapState.h"
#include "platform/engine/Behaviour.h"

namespace tovo {

struct SongData;

// The controller of game runs. This part holds the shared run state, the tuning
// values and the level builder, which turns one loop's beat timeline into tiles
// appended to `allBeats`.
class GameCore : public engine::Behaviour {
 public:
  static GameCore* instance;
  // Shortens levels and makes the ball unable to miss; off at every start.
  static bool IsDebug;
  // Index of the tile a continued run starts from; 0 starts from the beginning.
  static int rebornIndex;

  // Tuning, set per scene.
  float jumpDistance = 9.0f;
  float jumpDistanceMinDelta = 0.7f;
  float jumpDistanceMaxDelta = 2.5f;
  float jumpHeight = 6.0f;
  float jumpHeightMinDelta = 0.7f;
  float jumpHeightMaxDelta = 1.15f;
  float dragDelta = 1.5f;
  float speedReduceDelta = 2.0f;
  float speedUpPerLoop = 0.1f;
  int laneCount = 3;
  int loopLevel = 5;
  std::string url;

  // The level and the builder's running state.
  MapStateList allBeats;
  MapState* lastState = nullptr;  // the tile appended last; owned by allBeats
  int planeQueueCount = 0;
  int playedTimePercent = 0;
  int planeMoveCount = 0;
  int planeMoveFrequency = 0;
  int planeFakeFrequency = 0;
  int sameLaneCount = 0;

  tovo::GameState gameState = tovo::GameState::Init;

  // Read the fields of `instance`; the defaults when there is none.
  static float JumpDistance();
  static float JumpHeight();
  static float DragDelta();
  static float SpeedReduceDelta();
  static float SpeedUpPerLoop();
  static MapStateList& AllBeats();
  static tovo::GameState GameState();

  // Appends the tiles of one loop. `startTime` is where the loop starts within the
  // level; `randomIgnore` is set when the timeline came from a tempo. An empty
  // timeline has no loop length and is refused (false, nothing changed).
  bool BuildGame(const std::vector<float>& timeBeats, int loop, float startTime, bool randomIgnore);

  // Leaves the level as a lone start tile, which also becomes `lastState`.
  void ResetToStartTile();

  // Builds a whole level for a song: a lone start tile, then `loopLevel` loops back to
  // back, from the song's beat ticks when it has a beat record with a start, else from
  // `storedBpm`. False (a lone start tile, a log line) when the timeline is empty or
  // the level would hold no tile to hop to.
  bool BuildLevel(const SongData& song, int storedBpm);
  // The same from a ready timeline.
  bool BuildLevel(const std::vector<float>& timeBeats, bool randomIgnore);

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace tovo
