#pragma once

#include "platform/engine/Behaviour.h"

namespace engine {
class Window;
}

namespace tovo {

// The window's own keys, read inside the frame like every other key (they are cleared
// when the frame ends): F11 switches full screen on and off, also out of --fullscreen.
class WindowKeys : public engine::Behaviour {
 public:
  engine::Window* window = nullptr;

 protected:
  void Update() override;
};

}  // namespace tovo
