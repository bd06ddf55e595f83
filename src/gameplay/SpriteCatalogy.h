#pragma once

#include "gameplay/CatalogyType.h"
#include "platform/render/Sprite.h"

namespace tovo {

// One theme: the four sprites the level is drawn with.
struct SpriteCatalogy {
  engine::SpritePtr background;
  engine::SpritePtr blog;
  engine::SpritePtr stroke;
  engine::SpritePtr effect;

  engine::SpritePtr Get(CatalogyType type) const;
};

}  // namespace tovo
