#pragma once

#include <string>

#include "platform/engine/Math.h"
#include "platform/render/Renderer.h"
#include "platform/render/WorldDrawable.h"

namespace engine {

// Text floating in the world (a tile's "40%"): drawn facing the camera at its
// object's position, `characterSize` world units tall (times the object's y scale),
// so it shrinks with distance like the tiles around it.
class TextMesh : public WorldDrawable {
 public:
  std::string text;
  Color color = Color::White();
  float characterSize = 1.0f;
  TextAlign alignment = TextAlign::Center;
  bool bold = true;

  void Draw(Renderer& renderer, const CameraBasis& camera) override;
};

}  // namespace engine
