#include "gameplay/KeyboardSteering.h"

#include "gameplay/ControlBindings.h"
#include "gameplay/GameCore.h"
#include "gameplay/PlayerManager.h"
#include "platform/engine/Input.h"
#include "platform/engine/Time.h"
#include "platform/ui/EventSystem.h"

namespace tovo {

using engine::Input;

void KeyboardSteering::Release() {
  if (steering_ && player) player->PlayerOnEndDrag();
  steering_ = false;
}

// The ball may be gone already when the scene is torn down; the anchor is dropped at the
// next key press anyway.
void KeyboardSteering::OnDisable() { steering_ = false; }

void KeyboardSteering::Update() {
  if (ControlBindings::TakeOffDown()) GameCore::TouchHandle({kAnchorX, fingerY, 0});
  if (!player) return;

  const int dir = (ControlBindings::SteerRightHeld() ? 1 : 0) - (ControlBindings::SteerLeftHeld() ? 1 : 0);
  const float stick = Input::StickX();
  const engine::EventSystem* events = engine::EventSystem::current();
  if ((dir == 0 && stick == 0.0f) || (events && events->pressing())) {
    Release();
    return;
  }
  if (!steering_) {
    // A fresh anchor where the ball is now, as a finger put down would make.
    steering_ = true;
    anchorBall_ = player->BallX();
    want_ = anchorBall_;
    anchorWorld_ = player->TouchWorldX({kAnchorX, fingerY, 0});
    player->PlayerOnEndDrag();
    player->PlayerOnDrag({kAnchorX, fingerY, 0}, {});
  }
  if (dir != 0) {
    want_ = engine::Clamp(want_ + static_cast<float>(dir) * ballSpeed * engine::Time::deltaTime(), -player->dragRange,
                          player->dragRange);
  } else {
    // The stick says where across the lanes the ball should be, as a finger held there would.
    want_ = stick * player->dragRange;
  }
  // The finger goes where it has to be under the camera as it is now (the camera follows
  // the ball, so the same screen point means another world point from frame to frame).
  const float world = anchorWorld_ + (want_ - anchorBall_) / GameCore::DragDelta();
  const float w0 = player->TouchWorldX({kAnchorX, fingerY, 0});
  const float perPixel = player->TouchWorldX({kAnchorX + 1, fingerY, 0}) - w0;
  if (perPixel == 0.0f) return;
  player->PlayerOnDrag({kAnchorX + (world - w0) / perPixel, fingerY, 0}, {});
}

}  // namespace tovo
