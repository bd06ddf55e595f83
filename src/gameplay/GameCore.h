#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/BeatData.h"
#include "gameplay/GameState.h"
#include "gameplay/MapState.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/Math.h"
#include "ui/UIState.h"

namespace engine {
class GameObject;
}

namespace tovo {

struct SongData;
class PlaneManager;
class PlayerManager;
class SpriteHelper;

// The controller of game runs: it builds the level for a song, arms and resets runs,
// starts the music and the first hop on the first touch, reacts to the screen state
// and records a finished run on the song. It also holds the shared run state, the
// tuning values and the level builder, which turns one loop's beat timeline into
// tiles appended to `allBeats`.
class GameCore : public engine::Behaviour {
 public:
  static GameCore* instance;
  // Shortens levels and makes the ball unable to miss; off at every start.
  static bool IsDebug;
  // Index of the tile a continued run starts from; 0 starts from the beginning.
  static int rebornIndex;
  // Stars of the run that ended last (0 to 3), whatever the song's best: the game-over
  // screen decides its continue offer and its reward from them.
  static int runStar;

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

  // Scene references.
  SpriteHelper* background = nullptr;
  PlayerManager* player = nullptr;
  PlaneManager* plane = nullptr;
  engine::GameObject* gameCamera = nullptr;
  // Beat ticks found in the song being prepared when it has none of its own (the
  // player's own songs, found by the beat tracker); game loading sets or clears it
  // before every first play. The level is built from them as from a catalog song's.
  std::optional<BeatData> foundBeats;
  // Seconds InitGame waits before it reports (the loading panel shows meanwhile).
  float preloadTime = 1.0f;

  // Read the fields of `instance`; the defaults when there is none.
  static float JumpDistance();
  static float JumpHeight();
  static float DragDelta();
  static float SpeedReduceDelta();
  static float SpeedUpPerLoop();
  static MapStateList& AllBeats();
  static tovo::GameState GameState();
  static PlayerManager* Player();
  static PlaneManager* Plane();
  static engine::GameObject* GameCamera();

  // Prepares a run of `song`: resets, preloads the music and, on a first play, builds
  // the level. Reports through `actionOnDone`: false when the song has no clip or its
  // timeline gives no level (nothing to hop on), true when the run can be armed. A
  // replay (restart, continue) reuses the level already built.
  static engine::Coroutine InitGame(bool isFirstPlay, std::shared_ptr<SongData> song,
                                    std::function<void(bool)> actionOnDone);
  void ResetGame(bool isFirstPlay);
  // The first touch of a run: starts the music and the first hop; ignored in every
  // state but Prepare.
  static void TouchHandle(engine::Vector3 position);
  void OnPrePlay();
  void PlayerManager_OnPlayerDead(bool isCompleted);
  void UIManager_UIStateChanged(UIState s, UIState o);
  // Advances the sprite theme and cross-fades the background and the tiles near the ball.
  void ChangeSprite();

  // Where the song starts for a run armed on tile `index`: that tile's time within its
  // own loop (the song restarts at every loop), 0 for the level's start.
  float MusicStartFor(int index) const;
  // The song's playback speed in the loop of tile `index`.
  float LoopSpeedFor(int index) const;

  // Appends the tiles of one loop. `startTime` is where the loop starts within the
  // level; `randomIgnore` is set when the timeline came from a tempo. An empty
  // timeline has no loop length and is refused (false, nothing changed).
  bool BuildGame(const std::vector<float>& timeBeats, int loop, float startTime, bool randomIgnore);

  // Leaves the level as a lone start tile, which also becomes `lastState`.
  void ResetToStartTile();

  // Builds a whole level for a song: a lone start tile, then `loopLevel` loops back to
  // back, from the song's beat ticks when it has a beat record with a start, else from
  // `foundBeats` when set, else from `storedBpm`. False (a lone start tile, a log line) when the timeline is empty or
  // the level would hold no tile to hop to.
  bool BuildLevel(const SongData& song, int storedBpm);
  // The same from a ready timeline.
  bool BuildLevel(const std::vector<float>& timeBeats, bool randomIgnore);

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  bool subscribed_ = false;
};

}  // namespace tovo
