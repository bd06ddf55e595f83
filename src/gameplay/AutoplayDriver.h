#pragma once

#include "platform/engine/Behaviour.h"
#include "platform/engine/Input.h"
#include "platform/engine/Math.h"

namespace tovo {

class PlayerManager;

// Plays the game the way a finger does: it presses the screen when a run waits for its
// first touch and then drags toward the next tile. Its pointer events join the engine's
// input exactly as the window's do, so the next frame routes them through the event
// system to the touch panel like a real finger's. It looks at the level, at which tile
// the ball hops to next and at where the ball is; it never sets anything on the ball.
// It decides after all movement (the camera has moved), so the finger's screen point
// maps to the same world point when the event is routed.
class AutoplayDriver : public engine::Behaviour {
 public:
  PlayerManager* player = nullptr;
  float followRate = 14.0f;  // how quickly the finger closes on the next tile (per second)
  float fingerX = 360.0f, fingerY = 1000.0f;
  // A scripted bad run: after this many landings of a run the finger lifts and stays
  // off, so the ball falls at the next lane change. A continue steers to the end
  // again; a restart or a new run misses again. -1 never lifts.
  int missAfter = -1;

  int presses() const { return presses_; }
  // True once this run's finger has lifted for good (missAfter reached).
  bool gaveUp() const { return gaveUp_; }
  bool holding() const { return down_; }

  // Where the ball should be for its next landing: the next tile's sideways position.
  static float NextTileX(const PlayerManager& player);

 protected:
  void LateUpdate() override;
  void OnDisable() override;

 private:
  void Send(engine::PointerPhase phase, engine::Vector2 at);
  void Press();
  void Release();
  float ScreenXFor(float worldX) const;

  bool down_ = false;
  bool missArmed_ = false;
  bool gaveUp_ = false;
  int presses_ = 0;
  float beginWorld_ = 0.0f;
  float anchorBall_ = 0.0f;
  float want_ = 0.0f;
  engine::Vector2 last_{};
};

}  // namespace tovo
