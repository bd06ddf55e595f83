#pragma once

#include <cstdlib>

#include "platform/render/Window.h"

namespace engine {

// A window of the offscreen driver with the software renderer, which draws the same
// pixels on every machine: what the picture tests compare.
inline Window* OpenHeadlessWindow(int width, int height) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
  Window::Options o;
  o.headless = true;
  o.width = width;
  o.height = height;
  return new Window(o);
}

}  // namespace engine
