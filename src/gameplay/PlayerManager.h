#pragma once

#include "gameplay/JumpData.h"
#include "gameplay/MapState.h"
#include "gameplay/MusicFollow.h"
#include "gameplay/PlayerState.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"
#include "platform/engine/Math.h"

namespace engine {
class Camera;
class GameObject;
class ParticleSystem;
class SpriteRenderer;
}  // namespace engine

namespace tovo {

// The ball. The rig (this object) moves forward along z; its child `character` is the
// visible ball, whose local x is the steering offset and local y the hop height. Each
// hop lasts its tile's `duration` in song seconds, so the ball lands on every beat.
class PlayerManager : public engine::Behaviour {
 public:
  // Raised with the completion flag when the ball dies or reaches the level's end.
  static engine::Event<bool> OnPlayerDead;

  PlayerState state = PlayerState::RUN;
  engine::GameObject* character = nullptr;
  engine::Camera* cameraTouch = nullptr;
  engine::ParticleSystem* fireParticle = nullptr;
  engine::ParticleSystem* starParticle = nullptr;
  // A soft shadow on the floor under the ball (optional); it follows the ball sideways
  // and fades as the ball rises.
  engine::SpriteRenderer* shadow = nullptr;

  float aliveRange = 1.5f;
  float dragRange = 6.5f;
  // A landing spotted a frame late hands the time it overshot the beat to the next
  // hop (and to the song restarted at a loop's end), so hops never fall behind the
  // music. Off, every hop starts its clock at 0 on the frame it was spotted.
  bool keepBeatPhase = true;

  int currentIndex = 0;
  int currentCheckpoint = 0;
  int currentLoop = 0;
  MapState* currState = nullptr;  // not owned: a tile of the level, or the ball's own empty record
  float touchDeltaX = 0.0f;
  float touchOffsetX = kNoAnchor;
  float touchBeginX = 0.0f;
  JumpData jumpData;
  float jumpElapsed = 0.0f;
  float currLocalZ = 0.0f;
  float currentSpeed = 0.0f;
  float offsetSpeed = 1.0f;
  // Song seconds between the last landing's beat and the frame that spotted it.
  float landedOvershoot = 0.0f;
  // The hop clock follows the song as the sound device plays it (see MusicFollow).
  // Off, it runs on frame time alone.
  bool followMusic = true;
  MusicFollow musicFollow;
  // Where the beat of the tile last landed on stands in the song as it plays now
  // (the song restarts at every loop): the hop clock reads songAt + jumpElapsed.
  double songAt = 0.0;

  static constexpr float kNoAnchor = -100.0f;
  // Touch positions are turned into world x this far in front of the camera.
  static constexpr float kTouchDepth = 12.0f;

  // Forward part of the take-off velocity is the level's base hop length.
  JumpData CalculateJumpData(float h, float p, float t) const;

  void InitGame(int rebornIndex);
  void ResetGame();
  void StartGame();
  // Lands on tile `currentIndex` and takes off for the next one.
  void Jump();
  void Die(bool isCompleted);

  void PlayerOnBeginDrag(engine::Vector3 position);
  void PlayerOnDrag(engine::Vector3 position, engine::Vector3 delta);
  void PlayerOnEndDrag() { touchOffsetX = kNoAnchor; }

  // One frame of hop, steering and landing test.
  void MovementUpdate();

  // World x under a screen point (canvas pixels), at the touch depth.
  float TouchWorldX(engine::Vector3 position) const;
  // Sideways offset of the ball now (its character's local x).
  float BallX() const;
  // Where the ball is in the song (clip seconds of the playing loop).
  double SongTime() const { return songAt + static_cast<double>(jumpElapsed); }

 protected:
  void Update() override;

 private:
  void Land(float overshoot);
  void FollowMusic(float step, float dt);
  void PlaceShadow(float x, float y);

  MapState empty_;
  float loopStartAt_ = 0.0f;  // level time at which the playing loop began
};

}  // namespace tovo
