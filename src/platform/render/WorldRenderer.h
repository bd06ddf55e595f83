#pragma once

#include <vector>

#include "platform/render/CameraView.h"

namespace engine {

class Camera;
class Renderer;
class WorldDrawable;

// The world pass: every active sprite, 3D text and particle system, drawn through
// the main camera back to front — by sortingOrder, then farthest first, then in the
// order they came into the world. Called from the engine's render phase, before the UI.
class WorldRenderer {
 public:
  // Draws through Camera::main(); nothing when there is none. Returns the number drawn.
  static int Render(Renderer& renderer);
  static int Render(Renderer& renderer, const CameraView& view);

  static void Register(WorldDrawable* d);
  static void Unregister(WorldDrawable* d);
  static int registeredCount();
};

}  // namespace engine
