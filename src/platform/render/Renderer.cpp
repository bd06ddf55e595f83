/*
 * Holds the current renderer as a plain pointer that is never deleted here, and wraps pictures as
 * sprites.
 */
#include "platform/render/Renderer.h"

#include <algorithm>

namespace engine {

namespace {
Renderer* g_current = nullptr;
}  // namespace

Renderer* Renderer::Current() { return g_current; }
void Renderer::SetCurrent(Renderer* r) { g_current = r; }

SpritePtr Renderer::MakeSprite(std::string name, const Image& image, float pixelsPerUnit, int border) {
  auto sprite = std::make_shared<Sprite>();
  sprite->name = std::move(name);
  sprite->texture = CreateTexture(image);
  sprite->width = image.width();
  sprite->height = image.height();
  sprite->pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f;
  // Capped at half the shorter side so opposite borders can't overlap: a 20 by 10 picture asked
  // for 8 gets 5.
  int b = std::clamp(border, 0, std::min(image.width(), image.height()) / 2);
  sprite->borderLeft = sprite->borderRight = sprite->borderTop = sprite->borderBottom = b;
  return sprite;
}

}  // namespace engine
