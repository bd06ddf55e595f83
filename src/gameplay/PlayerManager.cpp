/*
 * Drives the ball from beat to beat on a clock kept in song seconds. StartGame lands on the
 * current tile; after that MovementUpdate samples the hop's height, moves the rig, tests for the
 * next landing and advances the clock. Land loads the next hop's timing, gravity and speed, or
 * ends the run through Die, and FollowMusic then corrects the clock from what is heard. InitGame
 * must run before StartGame, since Land relies on the index, speed factor and loop start it sets.
 * The drag handlers write touchDeltaX, which the next MovementUpdate applies.
 */
#include "gameplay/PlayerManager.h"

#include <cmath>

#include "gameplay/GameCore.h"
#include "gameplay/PhysicsHelper.h"
#include "gameplay/SpectrumHelper.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "ui/UIManager.h"

namespace tovo {

engine::Event<bool> PlayerManager::OnPlayerDead = engine::Event<bool>::WithEmptyHandler();

namespace {

constexpr float kDeathDepth = -2.0f;
constexpr int kFireBurst = 20;
constexpr int kStarBurst = 6;
constexpr float kShadowAlpha = 0.7f;

}  // namespace

JumpData PlayerManager::CalculateJumpData(float h, float p, float t) const {
  JumpData jump = PhysicsHelper::CalculateJumpData(h, p, t);
  float v = jump.initialVelocity.y;
  // A height of 0 makes the solver divide by zero and gives NaN. With speed and gravity both set
  // to 0, HeightAt returns 0 and the ball rolls along the floor.
  if (std::isnan(v)) v = 0.0f;
  // A flat hop has no parabola either; it must not turn the ball's height into NaN.
  if (!std::isfinite(jump.gravity)) jump.gravity = 0.0f;
  jump.initialVelocity = {0.0f, v, GameCore::JumpDistance()};
  return jump;
}

float PlayerManager::BallX() const { return character ? character->transform()->localPosition().x : 0.0f; }

// In the fallback, canvas x 360 maps to 0 and 720 maps to 9.
float PlayerManager::TouchWorldX(engine::Vector3 position) const {
  if (cameraTouch) return cameraTouch->ScreenToWorldPoint({position.x, position.y, kTouchDepth}).x;
  // Without a camera a finger still steers: the canvas width spans about 18 units.
  return (position.x - 360.0f) / 40.0f;
}

void PlayerManager::ResetGame() {
  empty_ = MapState{};
  currState = &empty_;
  transform()->SetLocalPosition({0, 0, 0});
  if (character) character->transform()->SetLocalPosition({0, 0, 0});
  PlaceShadow(0, 0);
}

void PlayerManager::InitGame(int rebornIndex) {
  empty_ = MapState{};
  currState = &empty_;
  const MapStateList& beats = GameCore::AllBeats();
  // Index 0 is a fresh start and not a continue, so it takes the branch that clears the checkpoint
  // and loop. An index outside the list is logged and treated the same way, while a valid continue
  // keeps both values.
  const bool known = rebornIndex > 0 && rebornIndex < static_cast<int>(beats.size());
  if (rebornIndex != 0 && known) {
    transform()->SetLocalPosition({0, 0, beats[static_cast<size_t>(rebornIndex)]->pointZ});
  } else {
    if (rebornIndex != 0) engine::Log::Format("Ball: no tile {} to continue from; starting over", rebornIndex);
    currentCheckpoint = 0;
    currentLoop = 0;
    transform()->SetLocalPosition({0, 0, 0});
    rebornIndex = 0;
  }
  if (character) character->transform()->SetLocalPosition({0, 0, 0});
  PlaceShadow(0, 0);
  // A continue in a later loop resumes at that loop's speed, as the music does.
  const int loop = known ? beats[static_cast<size_t>(rebornIndex)]->loop : 0;
  // With a step of 0.1 per loop, a continue in loop 2 starts at a factor of 1.2.
  offsetSpeed = 1.0f + GameCore::SpeedUpPerLoop() * static_cast<float>(loop);
  currentIndex = rebornIndex;
  loopStartAt_ = 0.0f;
  if (known && GameCore::instance) {
    // Gives the level time at which the running loop began: a tile at 100 s whose music starts at
    // 30 s gives 70. Land subtracts this to get back to song time.
    loopStartAt_ = beats[static_cast<size_t>(rebornIndex)]->atTime - GameCore::instance->MusicStartFor(rebornIndex);
  }
  songAt = 0.0;
  musicFollow.Reset();
  jumpData = JumpData();
  jumpElapsed = 0.0f;
  currentSpeed = 0.0f;
}

// The first landing goes through Jump without any sideways test. Clearing the anchor makes a
// finger that is already down set a new one on its next move.
void PlayerManager::StartGame() {
  state = PlayerState::RUN;
  touchDeltaX = 0.0f;
  touchOffsetX = kNoAnchor;
  Jump();
}

void PlayerManager::Jump() { Land(0.0f); }

void PlayerManager::Land(float overshoot) {
  MapStateList& beats = GameCore::AllBeats();
  // Running past the last record ends the run as not completed.
  if (currentIndex < 0 || currentIndex >= static_cast<int>(beats.size())) {
    engine::Log::Format("Ball: no tile {} in a level of {}", currentIndex, beats.size());
    Die(false);
    return;
  }
  MapState& tile = *beats[static_cast<size_t>(currentIndex)];
  currState = &tile;
  landedOvershoot = overshoot;
  if (tile.onPlayerCollider) {
    // The tile clears its own callback while it runs, so it is taken out first.
    engine::SmallFunction<void()> collide = std::move(tile.onPlayerCollider);
    tile.onPlayerCollider = nullptr;
    collide();
  }

  if (tile.checkPoint >= 1) {
    if (starParticle) starParticle->Emit(kStarBurst);
    currentCheckpoint = tile.checkPoint;
    currentLoop = tile.loop;
  } else if (fireParticle) {
    fireParticle->Emit(kFireBurst);
  }

  // A tile without duration finishes the level. The ball is set down at height 0 and the run ends
  // as completed, which also keeps the division by duration further down from meeting a zero. The
  // tile's callback and particles have already played by then.
  if (tile.duration <= 0.0f) {
    engine::Vector3 p = transform()->localPosition();
    transform()->SetLocalPosition({p.x, 0, p.z});
    if (character) {
      engine::Vector3 c = character->transform()->localPosition();
      character->transform()->SetLocalPosition({c.x, 0, c.z});
    }
    Die(true);
    return;
  }

  if (!keepBeatPhase) overshoot = 0.0f;
  // The speed factor rises before the music restarts, so the song and the following hops share the
  // new tempo.
  if (tile.isEnd) {
    offsetSpeed += GameCore::SpeedUpPerLoop();
    if (SpectrumHelper* music = SpectrumHelper::instance) {
      music->RestartMusic(offsetSpeed);
      // The new loop began `overshoot` song seconds ago, for the hops as for the song.
      if (overshoot > 0.0f) music->Current().SetTime(overshoot);
    }
  }
  if (tile.percent > 0 || tile.checkPoint >= 1) {
    if (GameCore::instance) GameCore::instance->ChangeSprite();
  }

  // The loop's last tile is also the start of the next loop, so song time begins again at 0 here.
  // Elsewhere, with a loop start of 70, a tile at 100.5 stands at 30.5 in the song.
  if (tile.isEnd) {
    loopStartAt_ = tile.atTime;
    songAt = 0.0;
  } else {
    songAt = static_cast<double>(tile.atTime - loopStartAt_);
  }
  currLocalZ = tile.pointZ;
  jumpData = CalculateJumpData(tile.height, 0.0f, tile.duration);
  jumpElapsed = overshoot;
  // From here on currState is the tile being left and currentIndex the one to land on next.
  ++currentIndex;
  currentSpeed = tile.length / tile.duration;
  engine::Vector3 p = transform()->localPosition();
  // The rig is set from the tile's own z, so small errors in forward movement don't add up over
  // hops. With length 4 and duration 0.5 the speed is 8, and an overshoot of 0.01 puts it 0.08
  // past the tile.
  transform()->SetLocalPosition({p.x, p.y, tile.pointZ + currentSpeed * overshoot});
}

void PlayerManager::Die(bool isCompleted) {
  engine::Log::Write(isCompleted ? "dead! True" : "dead! False");
  // Handlers run while state still has its earlier value; DIE is set after they return.
  OnPlayerDead.Raise(isCompleted);
  state = PlayerState::DIE;
  UIManager::SetState(UIState::GAMEOVER);
}

void PlayerManager::Update() {
  // A paused run stays where it stood, also on its way out of the pause to a restart
  // or the menu; while the next run is being prepared nothing moves either.
  const GameState run = GameCore::GameState();
  if (state == PlayerState::RUN && run != GameState::Paused && run != GameState::Init) MovementUpdate();
}

void PlayerManager::MovementUpdate() {
  if (!currState) return;
  const float dt = engine::Time::smoothDeltaTime();
  // Height and landing both use the clock as it stood before this frame's advance, which is added
  // near the end.
  const float elapsed = jumpElapsed;
  const float y = PhysicsHelper::HeightAt(jumpData, elapsed);
  float x = touchDeltaX;
  if (std::fabs(x) > dragRange) x = x > 0 ? dragRange : -dragRange;
  if (character) {
    engine::Transform* c = character->transform();
    c->SetLocalPosition({x, y, c->localPosition().z});
  }
  PlaceShadow(x, y);

  const float duration = currState->duration;
  if (duration > 0.0f) transform()->Translate({0, 0, dt * currentSpeed * offsetSpeed});

  const float range = GameCore::IsDebug ? 99.0f : aliveRange;
  bool landed = false;
  // currState is the tile the ball left, and its positionX holds the x of the tile ahead. A miss
  // doesn't end the run at once: the test repeats each frame while the ball sinks, so steering
  // back in time still lands it.
  if (elapsed >= duration && duration > 0.0f && std::fabs(x - currState->positionX) < range) {
    // A hop of 0.5 spotted at 0.512 hands 0.012 to the next one.
    Land(elapsed - duration);
    landed = true;
  }
  jumpElapsed += dt * offsetSpeed;
  // Land may have ended the run just above, so the state is tested again before the clock is
  // corrected.
  if (followMusic && state == PlayerState::RUN) FollowMusic(dt * offsetSpeed, dt);
  // A ball caught by a tile in the frame it sinks past the limit is saved, not lost.
  if (!landed && y < kDeathDepth && state == PlayerState::RUN) Die(false);
}

void PlayerManager::FollowMusic(float step, float dt) {
  const SpectrumHelper* music = SpectrumHelper::instance;
  if (!music || !currState || currState->duration <= 0.0f) return;
  double heard = 0.0;
  const bool known = music->HeardTime(heard);
  const double nudge = musicFollow.Follow(known, heard, SongTime(), step, dt);
  if (nudge == 0.0) return;
  // The same nudge goes to the clock and to the forward position, or height and distance would
  // drift apart. It is already in song seconds, so offsetSpeed is not applied again.
  jumpElapsed += static_cast<float>(nudge);
  transform()->Translate({0, 0, static_cast<float>(nudge) * currentSpeed});
}

void PlayerManager::PlaceShadow(float x, float y) {
  if (!shadow) return;
  engine::Transform* t = shadow->transform();
  t->SetLocalPosition({x, t->localPosition().y, 0});
  // The shadow shrinks and pales as the ball rises; a ball below the floor casts none.
  const float k = engine::Clamp(1.0f - y * 0.07f, 0.45f, 1.0f);
  t->SetLocalScale({k, k, 1});
  // At height 2 the scale k is 0.86 and the alpha about 0.6. From a height of roughly 7.9 upward k
  // stays at 0.45.
  shadow->color.a = y < -0.05f ? 0.0f : kShadowAlpha * k;
}

void PlayerManager::PlayerOnBeginDrag(engine::Vector3 position) {
  if (state == PlayerState::RUN) touchBeginX = TouchWorldX(position);
  touchOffsetX = BallX();
}

void PlayerManager::PlayerOnDrag(engine::Vector3 position, engine::Vector3 /*delta*/) {
  if (state != PlayerState::RUN) return;
  const float a = TouchWorldX(position);
  // With no anchor, this first move sets one at the finger and the ball's present x, so the ball
  // doesn't jump to the finger. Comparing floats exactly works because the marker is assigned from
  // the same constant.
  if (touchOffsetX == kNoAnchor) {
    touchOffsetX = BallX();
    touchBeginX = a;
  }
  // A drag from world x 1 to 2 with a DragDelta of 1.5 and the ball at 0.5 gives 2. The result is
  // not limited here; MovementUpdate clamps it to dragRange when it places the ball.
  touchDeltaX = (a - touchBeginX) * GameCore::DragDelta() + touchOffsetX;
}

}  // namespace tovo
