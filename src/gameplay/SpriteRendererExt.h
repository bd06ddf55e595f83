#pragma once

#include "platform/render/SpriteRenderer.h"

namespace tovo {

// Resizes a world sprite, switching it to sliced drawing first so its frame keeps its corners.
struct SpriteRendererExt {
  static void updateSize(engine::SpriteRenderer* r, engine::Vector2 size) {
    r->drawMode = engine::SpriteDrawMode::Sliced;
    r->size = size;
  }
  static void updateSize(engine::SpriteRenderer* r, float x, float y) { updateSize(r, {x, y}); }
  static void updateSizeX(engine::SpriteRenderer* r, float x) { updateSize(r, {x, r->drawSize().y}); }
  static void updateSizeY(engine::SpriteRenderer* r, float y) { updateSize(r, {r->drawSize().x, y}); }
};

}  // namespace tovo
