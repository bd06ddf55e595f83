/*
 * Picks a theme's sprite by kind, giving null for a value that is none of the four.
 */
#include "gameplay/SpriteCatalogy.h"

namespace tovo {

engine::SpritePtr SpriteCatalogy::Get(CatalogyType type) const {
  switch (type) {
    case CatalogyType::BACKGROUND: return background;
    case CatalogyType::BLOG: return blog;
    case CatalogyType::EFFECT: return effect;
    case CatalogyType::STROKE: return stroke;
  }
  return nullptr;
}

}  // namespace tovo
