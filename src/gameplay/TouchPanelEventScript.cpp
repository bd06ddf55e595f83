/*
 * Turns pointer events into game input. A press goes straight to GameCore, while drags go to the
 * player if one is set. The panel receives events only while it holds the event system's fallback
 * place, which it claims on enable and again on start, and gives up on disable.
 */
#include "gameplay/TouchPanelEventScript.h"

#include "gameplay/GameCore.h"
#include "gameplay/PlayerManager.h"
#include "platform/ui/EventSystem.h"

namespace tovo {

namespace {
engine::Vector3 At(const engine::PointerEventData& e) { return {e.position.x, e.position.y, 0}; }
}  // namespace

void TouchPanelEventScript::Register() {
  engine::EventSystem* events = engine::EventSystem::current();
  if (!events) return;
  // A place held by another handler is left alone, and calling this twice does no harm.
  if (!events->fallbackHandler() || events->fallbackHandler() == this) events->SetFallbackHandler(this);
}

void TouchPanelEventScript::OnEnable() { Register(); }

// The event system may have come into the scene after this panel.
void TouchPanelEventScript::Start() { Register(); }

void TouchPanelEventScript::OnDisable() {
  engine::EventSystem* events = engine::EventSystem::current();
  if (events && events->fallbackHandler() == this) events->SetFallbackHandler(nullptr);
}

void TouchPanelEventScript::OnPointerDown(const engine::PointerEventData& e) { GameCore::TouchHandle(At(e)); }

void TouchPanelEventScript::OnPointerUp(const engine::PointerEventData& /*e*/) {
  // A press that never became a drag gets no OnEndDrag, so the anchor is dropped here as well.
  if (player) player->touchOffsetX = PlayerManager::kNoAnchor;
}

void TouchPanelEventScript::OnBeginDrag(const engine::PointerEventData& e) {
  if (player) player->PlayerOnBeginDrag(At(e));
}

void TouchPanelEventScript::OnDrag(const engine::PointerEventData& e) {
  if (player) player->PlayerOnDrag(At(e), {e.delta.x, e.delta.y, 0});
}

void TouchPanelEventScript::OnEndDrag(const engine::PointerEventData& /*e*/) {
  if (player) player->touchOffsetX = PlayerManager::kNoAnchor;
}

}  // namespace tovo
