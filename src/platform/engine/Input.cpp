/*
 * Static input calls read and write the state held by the current engine, so one must be running.
 */
#include "platform/engine/Input.h"

#include "platform/engine/Engine.h"

namespace engine {

namespace {
Input::State& S() { return Engine::Current().input(); }
size_t I(Key k) { return static_cast<size_t>(k); }
}  // namespace

bool Input::GetKey(Key k) { return S().held[I(k)]; }
bool Input::GetKeyDown(Key k) { return S().pressed[I(k)]; }
bool Input::GetKeyUp(Key k) { return S().released[I(k)]; }
Vector2 Input::mousePosition() { return S().mouse; }
bool Input::FocusLost() { return S().focusLost; }
void Input::SetFocusLost() { S().focusLost = true; }

void Input::SetKey(Key k, bool down) {
  auto& s = S();
  // Only a change sets an edge flag: repeated downs while held add no press. Down then up leaves
  // held false with both pressed and released set.
  if (down && !s.held[I(k)]) s.pressed[I(k)] = true;
  if (!down && s.held[I(k)]) s.released[I(k)] = true;
  s.held[I(k)] = down;
}

void Input::PushPointer(const PointerEvent& e) {
  auto& s = S();
  // Wheel events are queued too but leave the mouse position alone.
  if (e.phase != PointerPhase::Wheel) s.mouse = e.position;
  s.pending.push_back(e);
}

}  // namespace engine
