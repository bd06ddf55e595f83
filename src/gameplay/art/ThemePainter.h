#pragma once

#include "gameplay/art/ThemePalette.h"
#include "platform/render/Image.h"

namespace tovo {

// Paints the four pictures of a sprite theme. Tiles are seen from above: the body
// and the outline share one square frame, so the outline sits exactly on the body.
class ThemePainter {
 public:
  static constexpr int kBackgroundWidth = 360, kBackgroundHeight = 640;  // drawn stretched, 1:2 of the canvas
  static constexpr int kTileSize = 256;
  static constexpr float kTileInset = 22;  // glow margin around the tile body, pixels

  static engine::Image Background(const ThemePalette& p, int seed);
  static engine::Image Blog(const ThemePalette& p);
  static engine::Image Stroke(const ThemePalette& p);
  static engine::Image Effect(const ThemePalette& p);
};

}  // namespace tovo
