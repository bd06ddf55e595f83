#include "platform/engine/Input.h"

#include <cmath>

#include "platform/engine/Engine.h"

namespace engine {

namespace {
Input::State& S() { return Engine::Current().input(); }
size_t I(Key k) { return static_cast<size_t>(k); }
bool IsPadKey(Key k) { return k >= Key::PadA && k <= Key::StickRight; }
bool InRange(int scancode) { return scancode >= 0 && scancode < Input::kScancodes; }

// The place of each keyboard key (USB usage numbers, as SDL's scancodes), so a key fed by
// name is also seen by whoever reads places; -1 for the pad's.
constexpr int kPlace[] = {41, 80, 79, 82, 81, 4, 7, 44, 40, 68, 19, 43, 225};
int PlaceOf(Key k) {
  const auto i = static_cast<size_t>(k);
  return i < sizeof(kPlace) / sizeof(kPlace[0]) ? kPlace[i] : -1;
}

// A stick direction as a key: pressed past kStickPress, let go back under half of that, so
// a stick resting near the threshold does not chatter.
void StickKey(Key k, float throwAmount) {
  const bool held = S().held[I(k)];
  if (!held && throwAmount >= Input::kStickPress) Input::SetKey(k, true);
  if (held && throwAmount < Input::kStickPress * 0.5f) Input::SetKey(k, false);
}
}  // namespace

bool Input::GetKey(Key k) { return S().held[I(k)]; }
bool Input::GetKeyDown(Key k) { return S().pressed[I(k)]; }
bool Input::GetKeyUp(Key k) { return S().released[I(k)]; }
bool Input::GetScancode(int scancode) { return InRange(scancode) && S().scanHeld[static_cast<size_t>(scancode)]; }
bool Input::GetScancodeDown(int scancode) {
  return InRange(scancode) && S().scanPressed[static_cast<size_t>(scancode)];
}
int Input::FirstScancodeDown() { return S().firstScanDown; }
float Input::StickX() { return S().stickX; }
Vector2 Input::mousePosition() { return S().mouse; }
bool Input::FocusLost() { return S().focusLost; }
void Input::SetFocusLost() { S().focusLost = true; }
bool Input::PadLost() { return S().padLost; }
void Input::SetPadLost() { S().padLost = true; }
InputDevice Input::LastDevice() { return S().lastDevice; }
void Input::SetLastDevice(InputDevice d) { S().lastDevice = d; }

void Input::SetKey(Key k, bool down) {
  auto& s = S();
  if (down && !s.held[I(k)]) {
    s.pressed[I(k)] = true;
    s.lastDevice = IsPadKey(k) ? InputDevice::Gamepad : InputDevice::Keyboard;
  }
  if (!down && s.held[I(k)]) s.released[I(k)] = true;
  s.held[I(k)] = down;
  if (const int place = PlaceOf(k); place >= 0) SetScancode(place, down);
}

void Input::SetScancode(int scancode, bool down) {
  if (!InRange(scancode)) return;
  auto& s = S();
  const auto i = static_cast<size_t>(scancode);
  if (down && !s.scanHeld[i]) {
    s.scanPressed[i] = true;
    if (s.firstScanDown < 0) s.firstScanDown = scancode;
    s.lastDevice = InputDevice::Keyboard;
  }
  s.scanHeld[i] = down;
}

void Input::SetStickX(float x) {
  auto& s = S();
  const float a = std::fabs(x);
  // Past the dead zone the stick's travel is spread over the whole range again.
  s.stickX = a <= kDeadZone ? 0.0f : std::copysign(std::fmin((a - kDeadZone) / (1.0f - kDeadZone), 1.0f), x);
  if (s.stickX != 0.0f) s.lastDevice = InputDevice::Gamepad;
  StickKey(Key::StickLeft, -x);
  StickKey(Key::StickRight, x);
}

void Input::SetStickY(float y) {
  StickKey(Key::StickUp, -y);
  StickKey(Key::StickDown, y);
}

void Input::PushPointer(const PointerEvent& e) {
  auto& s = S();
  if (e.phase != PointerPhase::Wheel) s.mouse = e.position;
  if (e.phase == PointerPhase::Down || e.phase == PointerPhase::Wheel) s.lastDevice = InputDevice::Pointer;
  s.pending.push_back(e);
}

}  // namespace engine
