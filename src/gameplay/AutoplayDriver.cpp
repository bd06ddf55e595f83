#include "gameplay/AutoplayDriver.h"

#include <cmath>

#include "gameplay/GameCore.h"
#include "gameplay/PlayerManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Time.h"
#include "platform/ui/EventSystem.h"

namespace tovo {

float AutoplayDriver::NextTileX(const PlayerManager& player) {
  const MapStateList& beats = GameCore::AllBeats();
  // The tile last landed on holds the live sideways position of the one after it.
  const int last = player.currentIndex - 1;
  if (last < 0 || last >= static_cast<int>(beats.size())) return 0.0f;
  return beats[static_cast<size_t>(last)]->positionX;
}

void AutoplayDriver::Send(engine::PointerPhase phase, engine::Vector2 at) {
  engine::PointerEvent e;
  e.phase = phase;
  e.position = at;
  last_ = at;
  if (engine::Engine::HasCurrent()) engine::Input::PushPointer(e);
}

float AutoplayDriver::ScreenXFor(float worldX) const {
  // At a fixed depth, world x is a straight function of screen x.
  const float w0 = player->TouchWorldX({fingerX, fingerY, 0});
  const float w1 = player->TouchWorldX({fingerX + 1, fingerY, 0});
  const float k = w1 - w0;
  return k == 0.0f ? fingerX : fingerX + (worldX - w0) / k;
}

void AutoplayDriver::Press() {
  Send(engine::PointerPhase::Down, {fingerX, fingerY});
  down_ = true;
  ++presses_;
  // Past the drag threshold at once, so the drag is anchored where the ball stands.
  const engine::EventSystem* events = engine::EventSystem::current();
  const float step = (events ? events->dragThreshold : 10.0f) + 2.0f;
  const engine::Vector2 start{fingerX + step, fingerY};
  anchorBall_ = player->BallX();
  want_ = anchorBall_;
  beginWorld_ = player->TouchWorldX({start.x, start.y, 0});
  Send(engine::PointerPhase::Move, start);
}

void AutoplayDriver::Release() {
  if (!down_) return;
  Send(engine::PointerPhase::Up, last_);
  down_ = false;
}

void AutoplayDriver::OnDisable() { Release(); }

void AutoplayDriver::LateUpdate() {
  if (!player) return;
  const GameState state = GameCore::GameState();
  if (state == GameState::Prepare) {
    // A run armed from its first tile is a new run (or a restart); any other is a continue.
    missArmed_ = missAfter >= 0 && GameCore::rebornIndex == 0;
    gaveUp_ = false;
    Release();
    Press();
    return;
  }
  if (state != GameState::Playing) {
    Release();
    return;
  }
  // The take-off from the start tile is not a landing.
  if (missArmed_ && player->currentIndex - 1 >= missAfter) {
    missArmed_ = false;
    gaveUp_ = true;
    Release();
  }
  if (!down_) {
    // Back from a pause, which let go: the finger goes down again where the ball is.
    if (!gaveUp_) Press();
    return;
  }
  const float target = NextTileX(*player);
  const float k = std::fmin(1.0f, engine::Time::deltaTime() * followRate);
  want_ += (target - want_) * k;
  const float wantWorld = beginWorld_ + (want_ - anchorBall_) / GameCore::DragDelta();
  const engine::Vector2 at{ScreenXFor(wantWorld), fingerY};
  if (std::fabs(at.x - last_.x) > 0.001f) Send(engine::PointerPhase::Move, at);
}

}  // namespace tovo
