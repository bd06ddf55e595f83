/*
 * Reads and writes the color field of sprite renderers and text meshes, accepting null: setters
 * then do nothing and getters return a default.
 */
#pragma once

#include "platform/engine/Math.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"

namespace tovo {

// Colour and alpha shorthands for world sprites and 3D texts.
struct SpriteExtensions {
  static void SetAlpha(engine::SpriteRenderer* r, float a) {
    if (r) r->color.a = a;
  }
  static void SetAlpha(engine::TextMesh* t, float a) {
    if (t) t->color.a = a;
  }
  static engine::Color GetColor(const engine::SpriteRenderer* r) { return r ? r->color : engine::Color{}; }
  static float GetAlpha(const engine::SpriteRenderer* r) { return r ? r->color.a : 0; }
  static void SetColor(engine::SpriteRenderer* r, engine::Color c) {
    if (r) r->color = c;
  }
  // Keeps the alpha the sprite already has, so a fade in progress is not disturbed.
  static void SetColor(engine::SpriteRenderer* r, float red, float green, float blue) {
    if (r) r->color = {red, green, blue, r->color.a};
  }
  // Channels run from 0 to 255 here, and the argument types choose the overload: (255, 0, 0) is
  // full red, while (1, 0, 0) is nearly black.
  static void SetColor(engine::SpriteRenderer* r, int red, int green, int blue) {
    SetColor(r, red / 255.0f, green / 255.0f, blue / 255.0f);
  }
  static void SetColor(engine::TextMesh* t, engine::Color c) {
    if (t) t->color = c;
  }
};

}  // namespace tovo
