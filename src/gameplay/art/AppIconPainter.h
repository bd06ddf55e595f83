#pragma once

#include <string>
#include <vector>

#include "platform/render/Image.h"

namespace tovo {

// The game's own icon: the glowing ball above the tiles of a night road, on a rounded
// square. One drawing, laid out at any size, painted as pixels (the desktop's icon sizes,
// the window's icon) or written as SVG (the scalable icon), so every form agrees.
class AppIconPainter {
 public:
  static engine::Image Paint(int size);
  static std::string Svg();

  // The drawing, for an icon of side `s`: its shapes in pixels, back to front.
  struct Shapes {
    float margin = 0, side = 0, corner = 0;
    engine::Color top, bottom;  // the backdrop's gradient
    std::vector<engine::Vector2> road;
    engine::Color roadColor;
    std::vector<std::vector<engine::Vector2>> tiles;
    engine::Color tileColor;
    engine::Vector2 ball;
    float radius = 0, glowReach = 0;
    engine::Color glow;
    engine::Vector2 light;  // the ball is `lit` there, shading to `shade` at lightReach
    float lightReach = 0;
    engine::Color lit, shade;
    engine::Vector2 shine;
    float shineRadius = 0;
    engine::Color shineColor;
  };
  static Shapes Layout(float s);
};

}  // namespace tovo
