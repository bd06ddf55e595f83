#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/engine/Math.h"

namespace engine {

// Keys by their place on the keyboard (a scancode), so A and D are the keys in those places
// whatever the layout prints on them, and the buttons of a gamepad (any pad that is
// connected). Stick* are the left stick pushed past half way, as a D-pad press.
enum class Key : uint8_t {
  Escape, Left, Right, Up, Down, A, D, Space, Return, F11, P, Tab, Shift,
  PadA, PadB, PadX, PadY, PadStart, PadBack, PadUp, PadDown, PadLeft, PadRight,
  StickUp, StickDown, StickLeft, StickRight,
  Count
};

// What the player touched last: the focus ring shows only for keys and pads.
enum class InputDevice : uint8_t { Pointer, Keyboard, Gamepad };

enum class PointerPhase : uint8_t { Down, Move, Up, Wheel };

// One pointer event in window pixels (y down), or a wheel step in `wheel`.
struct PointerEvent {
  PointerPhase phase = PointerPhase::Down;
  Vector2 position{};
  float wheel = 0;
};

// Keys and pointer events of the current frame. The window (or a test) feeds it
// between frames; the UI layer routes the pointer events at the start of a frame.
class Input {
 public:
  // The number of scancodes the window layer knows (SDL's USB usage numbers).
  static constexpr int kScancodes = 512;

  static bool GetKey(Key k);
  static bool GetKeyDown(Key k);  // went down since the last frame
  static bool GetKeyUp(Key k);
  // Any key by its scancode, for keys the player bound himself.
  static bool GetScancode(int scancode);
  static bool GetScancodeDown(int scancode);
  // The first scancode that went down this frame, or -1.
  static int FirstScancodeDown();
  // The left stick across, -1 (left) to 1 (right); 0 inside the dead zone.
  static float StickX();
  static Vector2 mousePosition();
  // The window lost the keyboard focus or was minimised since the last frame.
  static bool FocusLost();
  // A gamepad was pulled out since the last frame.
  static bool PadLost();
  static InputDevice LastDevice();

  // Feeding, from the window's event pump or a test. A keyboard key fed by name is held
  // at its place (scancode) too.
  static void SetKey(Key k, bool down);
  static void SetScancode(int scancode, bool down);
  // The raw left stick across (-1..1); the dead zone is applied here.
  static void SetStickX(float x);
  // The raw left stick down (-1 up .. 1 down), as a direction for the focus only.
  static void SetStickY(float y);
  static void PushPointer(const PointerEvent& e);
  static void SetFocusLost();
  static void SetPadLost();
  static void SetLastDevice(InputDevice d);

  // The stick's dead zone (a share of its travel) and the throw that counts as a direction.
  static constexpr float kDeadZone = 0.2f;
  static constexpr float kStickPress = 0.5f;

  // Engine side.
  struct State {
    std::array<bool, static_cast<size_t>(Key::Count)> held{};
    std::array<bool, static_cast<size_t>(Key::Count)> pressed{};
    std::array<bool, static_cast<size_t>(Key::Count)> released{};
    std::array<bool, kScancodes> scanHeld{};
    std::array<bool, kScancodes> scanPressed{};
    int firstScanDown = -1;
    std::vector<PointerEvent> pending;   // fed since the last frame
    std::vector<PointerEvent> current;   // being routed this frame
    Vector2 mouse{};
    float stickX = 0;
    bool focusLost = false;
    bool padLost = false;
    InputDevice lastDevice = InputDevice::Pointer;
    State() {
      pending.reserve(64);
      current.reserve(64);
    }
    void BeginFrame() {
      current.swap(pending);
      pending.clear();
    }
    void EndFrame() {
      pressed.fill(false);
      released.fill(false);
      scanPressed.fill(false);
      firstScanDown = -1;
      current.clear();
      focusLost = false;
      padLost = false;
    }
  };
};

}  // namespace engine
