#pragma once

#include <string>

#include "platform/render/Sprite.h"

namespace tovo {

// The four pictures of one look of the level, in the order a theme record lists them.
struct ThemeSprites {
  std::string name;
  engine::SpritePtr background, blog, stroke, effect;
};

}  // namespace tovo
