#pragma once

#include <string>

namespace engine {

// Keys by place: the USB usage numbers SDL gives scancodes, for the keys the game binds by
// default, and the name a player reads on a key.
struct Scancode {
  static constexpr int A = 4;
  static constexpr int D = 7;
  static constexpr int P = 19;
  static constexpr int Return = 40;
  static constexpr int Escape = 41;
  static constexpr int Tab = 43;
  static constexpr int Space = 44;
  static constexpr int Right = 79;
  static constexpr int Left = 80;
  static constexpr int Down = 81;
  static constexpr int Up = 82;

  // What the key in that place says on this keyboard's layout ("Q" for the A place on
  // AZERTY), else its place's own name; "?" for a number that is no key.
  static std::string Name(int scancode);
  // Puts a key press or release into SDL's event queue, as the keyboard would: the
  // window's event pump takes it like any other (scripted sessions use this).
  static void Push(int scancode, bool down);
};

}  // namespace engine
