#include "gameplay/art/AppIconPainter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tovo {

using engine::Color;
using engine::Image;
using engine::Vector2;

Image AppIconPainter::Paint(int size) {
  size = std::max(size, 1);
  const float s = static_cast<float>(size);
  Image img(size, size);
  // The rounded square leaves a margin, as desktop icon themes do.
  const float m = s * 0.06f, w = s - 2 * m, corner = s * 0.22f;
  img.FillRoundedRectGradient(m, m, w, w, corner, Color(0.13f, 0.07f, 0.32f), Color(0.45f, 0.12f, 0.50f));

  // The road runs from the bottom edge towards a far point, its tiles shrinking with depth.
  const float cx = s * 0.5f, horizon = s * 0.40f, bottom = m + w * 0.96f;
  auto across = [&](float y, float half) {  // half-width of the road at height y
    const float t = (y - horizon) / (bottom - horizon);
    return half * (0.18f + 0.82f * t);
  };
  const float half = w * 0.33f;
  img.FillPolygon({{cx - across(horizon, half), horizon}, {cx + across(horizon, half), horizon},
                   {cx + across(bottom, half), bottom}, {cx - across(bottom, half), bottom}},
                  Color(0.05f, 0.03f, 0.14f, 0.55f));
  const float rows[][2] = {{0.78f, 0.97f}, {0.58f, 0.72f}, {0.46f, 0.54f}};
  for (const auto& r : rows) {
    const float y0 = horizon + (bottom - horizon) * r[0], y1 = horizon + (bottom - horizon) * std::min(r[1], 0.985f);
    const float inset = 0.12f;
    img.FillPolygon({{cx - across(y0, half) * (1 - inset), y0}, {cx + across(y0, half) * (1 - inset), y0},
                     {cx + across(y1, half) * (1 - inset), y1}, {cx - across(y1, half) * (1 - inset), y1}},
                    Color(0.36f, 0.86f, 0.98f, 0.85f));
  }

  // The ball, mid-hop over the nearest tile, with its halo and a highlight.
  const Vector2 ball{cx, s * 0.42f};
  const float radius = s * 0.15f;
  img.Glow(ball.x - radius, ball.y - radius, 2 * radius, 2 * radius, radius, radius * 0.9f, Color(1.0f, 0.55f, 0.85f, 0.55f));
  // Lit from the upper left: warm white there, shading to pink at the far rim.
  const Vector2 light{ball.x - radius * 0.3f, ball.y - radius * 0.35f};
  const Color lit(1.0f, 0.96f, 0.80f), shade(0.96f, 0.30f, 0.58f);
  img.Paint(static_cast<int>(ball.x - radius) - 1, static_cast<int>(ball.y - radius) - 1,
            static_cast<int>(ball.x + radius) + 2, static_cast<int>(ball.y + radius) + 2, [&](float px, float py) {
              const float cover = std::clamp(radius - std::hypot(px - ball.x, py - ball.y) + 0.5f, 0.0f, 1.0f);
              if (cover <= 0) return Color::Clear();
              const float t = std::clamp(std::hypot(px - light.x, py - light.y) / (radius * 1.7f), 0.0f, 1.0f);
              return Color(lit.r + (shade.r - lit.r) * t, lit.g + (shade.g - lit.g) * t, lit.b + (shade.b - lit.b) * t,
                           cover);
            });
  img.FillCircle({ball.x - radius * 0.35f, ball.y - radius * 0.4f}, radius * 0.22f, Color(1, 1, 1, 0.85f));
  return img;
}

}  // namespace tovo
