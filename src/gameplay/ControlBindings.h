#pragma once

#include <array>
#include <string>

namespace tovo {

// The keys the player steers and takes off with, by their place on the keyboard
// (scancodes), kept in the preference store under "controls" as "left,right,takeoff".
// The arrows steer and the pad plays whatever is bound; the bound keys come on top.
class ControlBindings {
 public:
  enum class Action { SteerLeft, SteerRight, TakeOff, Count };
  static constexpr const char* kKey = "controls";

  static int Get(Action a);
  // Binds `scancode` to `a`; a key bound to another action swaps places with it, so no
  // action is ever left without a key. Written and flushed at once.
  static void Set(Action a, int scancode);
  static void RestoreDefaults();
  static int Default(Action a);
  // Reads the store again (at start, and in tests after the store changed).
  static void Load();

  // "Steer left", "Steer right", "Take off".
  static const char* ActionName(Action a);
  // The bound key's name on this keyboard's layout.
  static std::string KeyName(Action a);
  // Whether the key may be bound at all: the keys that open, close and move through the
  // screens stay theirs.
  static bool Bindable(int scancode);

  // Held / went down this frame, the bound key or the fixed ones (arrows, the pad).
  static bool SteerLeftHeld();
  static bool SteerRightHeld();
  static bool TakeOffDown();

 private:
  static void Save();
  static std::array<int, static_cast<size_t>(Action::Count)>& Keys();
};

}  // namespace tovo
