/*
 * Turns a song's beat times into a chain of tiles and moves a run through its states. InitGame
 * resets the level and, on a first play, builds it; PREPLAY then sets up tiles, ball and camera
 * and waits in Prepare, where the first touch starts the music and switches to PLAY. The chain in
 * allBeats outlives a run, so a replay or a continue uses the same tiles, starting from the one at
 * rebornIndex. A tile's duration, hop length and height are known only when its successor is made,
 * so the builder keeps filling in the previous tile.
 */
#include "gameplay/GameCore.h"

#include <algorithm>
#include <cmath>

#include "data/DataHelper.h"
#include "data/SongData.h"
#include "gameplay/CameraFollower.h"
#include "gameplay/PlaneManager.h"
#include "gameplay/PlayerManager.h"
#include "gameplay/SpectrumHelper.h"
#include "gameplay/SpriteHelper.h"
#include "gameplay/SpriteManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/store/PlayerPrefs.h"
#include "ui/UIManager.h"

namespace tovo {

GameCore* GameCore::instance = nullptr;
bool GameCore::IsDebug = false;
int GameCore::rebornIndex = 0;
int GameCore::runStar = 0;

namespace {

constexpr float kLaneWidth = 2.75f;
// Lanes count from 1, so this is the middle one of three.
constexpr int kStartLane = 2;

// Lower bound wins when the bounds cross, so odd tuning still gives a value.
float ClampTo(float value, float lo, float hi) {
  if (value < lo) return lo;
  if (value > hi) return hi;
  return value;
}

const GameCore& Tuning() {
  // The static getters answer from a default-built controller while no scene has one.
  static const GameCore defaults;
  return GameCore::instance ? *GameCore::instance : defaults;
}

}  // namespace

void GameCore::Awake() {
  instance = this;
  // A new controller (a new game scene) never continues a run of an earlier one.
  rebornIndex = 0;
  runStar = 0;
  allBeats.clear();
  // Points into allBeats, so it may not outlive the tiles just cleared.
  lastState = nullptr;
}

void GameCore::Start() {
  UIManager::UIStateChanged.Subscribe(this, &GameCore::UIManager_UIStateChanged);
  PlayerManager::OnPlayerDead.Subscribe(this, &GameCore::PlayerManager_OnPlayerDead);
  subscribed_ = true;
  if (background) background->Init();
}

void GameCore::OnDestroy() {
  if (subscribed_) {
    UIManager::UIStateChanged.Unsubscribe(this, &GameCore::UIManager_UIStateChanged);
    PlayerManager::OnPlayerDead.Unsubscribe(this, &GameCore::PlayerManager_OnPlayerDead);
    subscribed_ = false;
  }
  // A newer controller may already have taken the slot in its Awake; it must not be cleared by the
  // old one.
  if (instance == this) instance = nullptr;
}

float GameCore::JumpDistance() { return Tuning().jumpDistance; }
float GameCore::JumpHeight() { return Tuning().jumpHeight; }
float GameCore::DragDelta() { return Tuning().dragDelta; }
float GameCore::SpeedReduceDelta() { return Tuning().speedReduceDelta; }
float GameCore::SpeedUpPerLoop() { return Tuning().speedUpPerLoop; }
tovo::GameState GameCore::GameState() { return Tuning().gameState; }
PlayerManager* GameCore::Player() { return instance ? instance->player : nullptr; }
PlaneManager* GameCore::Plane() { return instance ? instance->plane : nullptr; }
engine::GameObject* GameCore::GameCamera() { return instance ? instance->gameCamera : nullptr; }

MapStateList& GameCore::AllBeats() {
  static MapStateList none;
  return instance ? instance->allBeats : none;
}

void GameCore::ResetToStartTile() {
  auto start = std::make_unique<MapState>();
  start->lane = kStartLane;
  start->isFirst = true;
  start->hasFake = false;
  // Taken before the move below, which leaves start empty.
  lastState = start.get();
  allBeats.clear();
  allBeats.push_back(std::move(start));
}

// Appends one pass of the song to the chain. The first beat makes no tile, because the chain
// already ends in one to hop from: the start tile or the previous loop's last. startTime shifts
// the pass to its place in the whole run.
bool GameCore::BuildGame(const std::vector<float>& timeBeats, int loop, float startTime,
                         bool randomIgnore) {
  if (timeBeats.empty()) {
    engine::Log::Write("BuildGame: loop " + std::to_string(loop) + " has an empty timeline");
    return false;
  }
  if (laneCount < 1) {
    engine::Log::Write("BuildGame: laneCount must be at least 1");
    return false;
  }
  // The tile to close is always the last one appended; a list emptied or replaced from
  // outside must not leave it pointing at a freed tile.
  if (allBeats.empty()) ResetToStartTile();
  lastState = allBeats.back().get();

  const int n = static_cast<int>(timeBeats.size());
  const float loopLength = timeBeats[n - 1];
  // Rounds up: 3 lanes give lane 2, 5 give lane 3. pointX is measured from this lane.
  const int middleLane = static_cast<int>(std::ceil(laneCount * 0.5));

  // Later loops bring moving tiles sooner: 10 in loop 0, 8 in loop 1. By loop 7 the value is below
  // zero, hence the test for a positive number before each modulo.
  planeMoveFrequency = static_cast<int>(std::floor(10 - 1.5 * loop));
  planeFakeFrequency = static_cast<int>(std::floor(15 - 1.5 * loop));
  sameLaneCount = 0;
  planeQueueCount = 0;
  playedTimePercent = 0;
  planeMoveCount = 0;

  float pendingLength = jumpDistance;
  float pendingHeight = jumpHeight;
  // Number of tiles to lay before a beat may be skipped; drawn anew after each skip.
  int skipGap = 15;
  int sinceSkip = 0;
  bool skipNext = false;

  allBeats.reserve(allBeats.size() + static_cast<size_t>(n));
  for (int j = 1; j < n; ++j) {
    // A skipped beat makes no tile; the tile before it hops long and high over the gap.
    if (skipNext) {
      pendingLength = 2 * jumpDistance;
      pendingHeight = 1.25f * jumpHeight;
      skipNext = false;
      continue;
    }

    const int k = static_cast<int>(allBeats.size());
    if (planeMoveFrequency > 0 && k % planeMoveFrequency == planeMoveFrequency - 1 &&
        planeQueueCount == 0) {
      // Queues a row of moving tiles, longer as the loop goes on: one before the 30% mark is
      // passed, two from there, three from 60%.
      planeQueueCount = std::min(playedTimePercent / 3 + 1, 3);
    }

    const float at = timeBeats[j] + startTime;

    MapState& prev = *lastState;
    // Closes the previous tile. This has to come before the new tile's pointZ, which adds
    // prev.length. After a skipped beat the duration spans the whole gap.
    prev.duration = at - prev.atTime;
    if (randomIgnore) {
      // Here hop sizes are fixed and do not follow the duration; only the hop over a skipped beat
      // differs.
      prev.length = pendingLength;
      prev.height = pendingHeight;
      pendingLength = jumpDistance;
      pendingHeight = jumpHeight;
    } else {
      // Hop size follows the time available, within limits: 0.4 s covers one jumpDistance, and 0.5
      // s reaches one jumpHeight.
      prev.length = ClampTo(prev.duration * jumpDistance / 0.4f, jumpDistance * jumpDistanceMinDelta,
                            jumpDistance * jumpDistanceMaxDelta);
      prev.height = ClampTo(2 * prev.duration * jumpHeight, jumpHeight * jumpHeightMinDelta,
                            jumpHeight * jumpHeightMaxDelta);
    }

    int lane;
    // Position within the pass sets how freely lanes vary: the middle lane at first, then small
    // steps, then any lane.
    const int r = k % n;
    if (r < 3) {
      lane = middleLane;
    } else if (r <= 9) {
      const int u = engine::Random::RangeInclusive(-1, 1);
      // Since lanes count from 1, the trailing + 1 shifts the step: u of -1 keeps the lane, 0 goes
      // one up and 1 two up, wrapping round. From lane 2 of 3 that gives 2, 3 or 1.
      lane = ((prev.lane + u + laneCount) % laneCount) + 1;
    } else {
      const int v = engine::Random::RangeInclusive(0, laneCount - 1);
      lane = ((prev.lane + v) % laneCount) + 1;
    }

    if (lane == prev.lane) {
      if (++sameLaneCount == 3) {
        // The third repeat in a row is moved two lanes up with wrapping: from lane 2 of 3, (6 % 3)
        // + 1 gives lane 1.
        lane = ((prev.lane + laneCount + 1) % laneCount) + 1;
        sameLaneCount = 0;
      }
    } else {
      sameLaneCount = 0;
    }

    int percent = 0;
    int checkPoint = 0;
    // Counts the tenths of this loop already marked. A tile marks at most one tenth, so after a
    // long gap the following tiles catch up one by one.
    const int p = playedTimePercent;
    const float intoLoop = at - static_cast<float>(loop) * loopLength;
    if (p <= 8 && intoLoop >= static_cast<double>(loopLength * static_cast<float>(p + 1)) * 0.1) {
      if (p == 2) {
        // The 30%, 60% and 90% marks are checkpoints 1 to 3; the other tenths carry a percent
        // figure instead. In a 120 s loop, checkpoint 1 falls on the first tile at or after 36 s.
        checkPoint = 1;
      } else if (p == 5) {
        checkPoint = 2;
      } else if (p == 8) {
        checkPoint = 3;
      } else {
        percent = 10 * (p + 1);
      }
      playedTimePercent = p + 1;
      // The upper bounds shrink as the loop goes on; at the 90% mark the move frequency can only
      // be 5.
      planeMoveFrequency = engine::Random::RangeInclusive(5, 13 - p);
      planeFakeFrequency = engine::Random::RangeInclusive(1, 18 - p);
    }

    // Each moving tile of a loop is 0.1 faster than the one before, from 1.0 up to 6.0; 0 means
    // the tile stands still.
    const float speedMove =
        planeQueueCount > 0 ? std::min(1.0f + 0.1f * static_cast<float>(planeMoveCount), 6.0f) : 0.0f;

    auto tile = std::make_unique<MapState>();
    tile->index = k;
    tile->lane = lane;
    tile->atTime = at;
    tile->speedMove = speedMove;
    tile->percent = percent;
    tile->checkPoint = checkPoint;
    // Marks where a repeat of the song begins; in loop 0 the start tile carries the flag.
    tile->isFirst = j == 1 && loop > 0;
    tile->loop = loop;
    tile->isEnd = j == n - 1;
    // Only still tiles from the 70% mark on can have a fake.
    tile->hasFake = speedMove == 0.0f && planeFakeFrequency > 0 &&
                    k % planeFakeFrequency == planeFakeFrequency - 1 && playedTimePercent >= 7;
    tile->pointZ = prev.pointZ + prev.length;
    tile->pointX = static_cast<float>(lane - middleLane) * kLaneWidth;
    lastState = tile.get();
    allBeats.push_back(std::move(tile));

    // Staying clear of the last beats ensures that the final one gets its tile, whose isEnd flag
    // MusicStartFor searches for.
    if (randomIgnore && sinceSkip >= skipGap && j >= 5 && j < n - 5) {
      skipGap = engine::Random::RangeInclusive(15, 39);
      skipNext = true;
      sinceSkip = 0;
    }
    ++sinceSkip;

    if (speedMove != 0.0f) {
      --planeQueueCount;
      ++planeMoveCount;
    }
  }
  return true;
}

bool GameCore::BuildLevel(const std::vector<float>& timeBeats, bool randomIgnore) {
  ResetToStartTile();
  if (timeBeats.empty()) {
    engine::Log::Write("BuildLevel: the song's timeline is empty");
    return false;
  }
  float startTime = 0.0f;
  for (int loop = 0; loop < loopLevel; ++loop) {
    // A pass that adds nothing does not stop the build; the size check after the loop catches a
    // level without tiles. Times run on across loops: in a 100 s song, loop 1's beat at 3 s is due
    // at 103 s.
    BuildGame(timeBeats, loop, startTime, randomIgnore);
    startTime += timeBeats.back();
    engine::Log::Format("startTime: {}", startTime);
  }
  // A start tile alone would count as a finished level at the first hop.
  if (allBeats.size() < 2) {
    engine::Log::Write("BuildLevel: the song's timeline gives no tile to hop to");
    ResetToStartTile();
    return false;
  }
  return true;
}

bool GameCore::BuildLevel(const SongData& song, int storedBpm) {
  // Every loop's timeline comes out the same, so it is made once.
  const bool fromTicks = song.beat.has_value() && song.beat->start != 0;
  // The song's own beats come first, then foundBeats, then a timeline from the stored tempo. A
  // start of 0 counts as having no beats, and only the tempo timeline has beats skipped at random.
  if (fromTicks) return BuildLevel(DataHelper::LongsToList(song.beat->start, song.beat->list), false);
  if (foundBeats && foundBeats->start != 0) {
    return BuildLevel(DataHelper::LongsToList(foundBeats->start, foundBeats->list), false);
  }
  float minNote = 0.0f;
  return BuildLevel(DataHelper::BpmToList(storedBpm, minNote), true);
}

engine::Coroutine GameCore::InitGame(bool isFirstPlay, std::shared_ptr<SongData> song,
                                    std::function<void(bool)> actionOnDone) {
  auto report = [&actionOnDone](bool ready) {
    if (actionOnDone) actionOnDone(ready);
  };
  GameCore* core = instance;
  // Copied out here because the controller is not touched again after a wait, during which it
  // could be destroyed.
  const double preload = core ? core->preloadTime : 1.0;
  if (!core || !song) {
    engine::Log::Write(core ? "InitGame: no song to prepare" : "InitGame: no game controller in the scene");
    report(false);
    co_return;
  }
  const int tempo = engine::PlayerPrefs::GetInt("BPM_" + song->code, 0);
  // Has to precede BuildLevel: on a replay it keeps the tiles and only clears their callbacks.
  core->ResetGame(isFirstPlay);
  core->gameState = GameState::Init;
  SpectrumHelper* music = SpectrumHelper::instance;
  if (music) music->PreloadingMusic(1.0f, 0.0f);

  if (isFirstPlay) {
    if (!music || !music->audioClip) {
      engine::Log::Write("InitGame: the song has no audio clip");
      co_await engine::WaitForSeconds(preload);
      report(false);
      co_return;
    }
    // A song whose beats give no tile to hop to is refused, as a clip that failed to load is.
    if (!core->BuildLevel(*song, tempo)) {
      engine::Log::Format("InitGame: song '{}' gives an empty level", song->code);
      // Once a controller and a song are there, a refusal is reported after the same delay as a
      // success.
      co_await engine::WaitForSeconds(preload);
      report(false);
      co_return;
    }
  } else if (core->allBeats.size() < 2) {
    engine::Log::Write("InitGame: no level to replay");
    co_await engine::WaitForSeconds(preload);
    report(false);
    co_return;
  }
  co_await engine::WaitForSeconds(preload);
  report(true);
}

void GameCore::ResetGame(bool isFirstPlay) {
  if (isFirstPlay) {
    ResetToStartTile();
  } else {
    // The tiles are spawned again with fresh callbacks; none may reach last run's copies.
    for (auto& tile : allBeats) {
      tile->onPlayerCollider = nullptr;
      tile->onBGChangeSprite = nullptr;
      tile->last = nullptr;
    }
  }
  if (player) player->ResetGame();
  if (plane) plane->ResetGame();
}

void GameCore::OnPrePlay() {
  if (plane) plane->InitGame(rebornIndex);
  if (player) player->InitGame(rebornIndex);
  // TouchHandle ignores touches in any other state, so a run can start only after this point.
  gameState = GameState::Prepare;
  if (gameCamera) {
    gameCamera->SetActive(true);
    // The ball may have been moved back for this run; the camera starts behind it.
    if (auto* follower = gameCamera->GetComponentInChildren<CameraFollower>()) follower->Snap();
  }
}

// Seconds into the song at which the music must start for a run from this tile. Tile times run
// across loops, so the end time of the loop before is taken off: a tile at 130 s in loop 1, with
// loop 0 ending at 100 s, gives 30 s. The start tile and indexes out of range give 0.
float GameCore::MusicStartFor(int index) const {
  if (index <= 0 || index >= static_cast<int>(allBeats.size())) return 0.0f;
  const MapState& tile = *allBeats[static_cast<size_t>(index)];
  float loopStart = 0.0f;
  if (tile.loop >= 1) {
    for (int j = index - 1; j >= 0; --j) {
      const MapState& before = *allBeats[static_cast<size_t>(j)];
      if (before.isEnd && before.loop == tile.loop - 1) {
        loopStart = before.atTime;
        break;
      }
    }
  }
  return std::max(0.0f, tile.atTime - loopStart);
}

float GameCore::LoopSpeedFor(int index) const {
  if (index < 0 || index >= static_cast<int>(allBeats.size())) return 1.0f;
  return 1.0f + speedUpPerLoop * static_cast<float>(allBeats[static_cast<size_t>(index)]->loop);
}

void GameCore::TouchHandle(engine::Vector3 /*position*/) {
  GameCore* core = instance;
  if (!core || core->gameState != GameState::Prepare) return;
  // Leaving Prepare first makes a second touch fall through the check above.
  core->gameState = GameState::WaitingMusic;
  if (SpectrumHelper* music = SpectrumHelper::instance) {
    // A continue in a later loop plays that loop's part of the song at that loop's
    // speed, so the music and the hops stay together.
    music->PlayMusic(core->MusicStartFor(rebornIndex), 0.1f);
    music->Current().SetPitch(core->LoopSpeedFor(rebornIndex));
  }
  if (UIManager::instance) {
    UIManager::SetState(UIState::PLAY);
  } else {
    // With no UI to announce the change, the handler is called directly; PREPLAY as the old state
    // makes it a new start, not a return from a pause.
    core->UIManager_UIStateChanged(UIState::PLAY, UIState::PREPLAY);
  }
}

void GameCore::UIManager_UIStateChanged(UIState s, UIState o) {
  switch (s) {
    case UIState::IDLE:
      rebornIndex = 0;
      // Drops the built level down to the start tile, so InitGame refuses a replay until a first
      // play has built one again.
      ResetGame(true);
      if (gameCamera) gameCamera->SetActive(false);
      break;
    case UIState::PREPLAY:
      OnPrePlay();
      break;
    case UIState::PLAY:
      gameState = GameState::Playing;
      // Back from a pause the ball goes on mid-hop; only a new start takes off.
      if (player && o != UIState::PAUSE) player->StartGame();
      break;
    case UIState::PAUSE:
      gameState = GameState::Paused;
      break;
    case UIState::GAMEOVER:
      gameState = GameState::GameOver;
      break;
    case UIState::RESTART:
      rebornIndex = 0;
      break;
    default:
      break;
  }
}

void GameCore::PlayerManager_OnPlayerDead(bool isCompleted) {
  const int loop = player ? player->currentLoop : 0;
  const int checkpoint = player ? player->currentCheckpoint : 0;
  // Finishing, or reaching any later loop, earns 3 stars; otherwise the checkpoint is the star
  // count, so falling with checkpoint 2 gives 2. Set before the song check, so it holds for a run
  // without a song too.
  runStar = isCompleted || loop >= 1 ? 3 : std::clamp(checkpoint, 0, 3);
  std::shared_ptr<SongData> song = UIManager::CurrentSong();
  if (!song) {
    engine::Log::Write("GameCore: a run ended with no current song");
    return;
  }
  // The song keeps the best of every run: a worse run never takes stars or score away.
  song->star = std::max(song->star, runStar);
  song->bestScore = std::max(song->bestScore, UIManager::GetScore());
}

void GameCore::ChangeSprite() {
  SpriteManager::NextCatalogy();
  if (background) background->ChangeSprite(true);
  const int current = player ? player->currentIndex : 0;
  const int count = static_cast<int>(allBeats.size());
  // Reaches from 5 tiles behind the ball to 9 ahead, leaving out the start tile: at tile 3 that is
  // tiles 1 to 12. Tiles without a callback are passed over.
  for (int i = current - 5; i <= current + 9; ++i) {
    if (i < 1 || i >= count) continue;
    const MapState& tile = *allBeats[static_cast<size_t>(i)];
    if (tile.onBGChangeSprite) tile.onBGChangeSprite();
  }
}

}  // namespace tovo
