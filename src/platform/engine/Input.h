#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/engine/Math.h"

namespace engine {

enum class Key : uint8_t { Escape, Left, Right, Up, Down, A, D, Space, Return, F11, P, Count };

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
  static bool GetKey(Key k);
  static bool GetKeyDown(Key k);  // went down since the last frame
  static bool GetKeyUp(Key k);
  static Vector2 mousePosition();
  // The window lost the keyboard focus or was minimised since the last frame.
  static bool FocusLost();

  // Feeding, from the window's event pump or a test.
  static void SetKey(Key k, bool down);
  static void PushPointer(const PointerEvent& e);
  static void SetFocusLost();

  // Engine side.
  struct State {
    std::array<bool, static_cast<size_t>(Key::Count)> held{};
    std::array<bool, static_cast<size_t>(Key::Count)> pressed{};
    std::array<bool, static_cast<size_t>(Key::Count)> released{};
    std::vector<PointerEvent> pending;   // fed since the last frame
    std::vector<PointerEvent> current;   // being routed this frame
    Vector2 mouse{};
    bool focusLost = false;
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
      current.clear();
      focusLost = false;
    }
  };
};

}  // namespace engine
