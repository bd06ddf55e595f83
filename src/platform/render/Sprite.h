#pragma once

#include <memory>
#include <string>

#include "platform/engine/Math.h"
#include "platform/render/Texture.h"

namespace engine {

// A named picture: a region of a texture, with an optional nine-slice border (in
// texture pixels) for frames that stretch without blurring their corners.
struct Sprite {
  std::string name;
  std::shared_ptr<Texture> texture;
  int x = 0, y = 0, width = 0, height = 0;   // region in the texture
  int borderLeft = 0, borderRight = 0, borderTop = 0, borderBottom = 0;
  float pixelsPerUnit = 100.0f;               // world size = pixels / pixelsPerUnit
  Vector2 worldSize() const { return {width / pixelsPerUnit, height / pixelsPerUnit}; }
  bool sliced() const { return borderLeft + borderRight + borderTop + borderBottom > 0; }
};

using SpritePtr = std::shared_ptr<const Sprite>;

}  // namespace engine
