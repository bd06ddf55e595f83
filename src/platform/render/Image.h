#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/engine/Math.h"

namespace engine {

// An RGBA picture in memory (straight alpha) that game art is painted into before it
// becomes a texture. Painting blends "over" what is there.
class Image {
 public:
  Image() = default;
  Image(int width, int height, Color fill = Color::Clear());
  // Takes RGBA8 rows as they are; a buffer of the wrong size gives an empty picture.
  static Image FromPixels(int width, int height, std::vector<uint8_t> rgba);

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }  // RGBA8, row-major, top row first
  Color Get(int x, int y) const;
  void Set(int x, int y, Color c);
  // c over the current pixel.
  void Blend(int x, int y, Color c) {
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(width_) || static_cast<unsigned>(y) >= static_cast<unsigned>(height_))
      return;
    float a = c.a > 1.0f ? 1.0f : c.a;
    if (!(a > 0.0f)) return;
    uint8_t* p = &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4];
    if (a >= 0.998f || p[3] == 0) {
      p[0] = ToByte(c.r), p[1] = ToByte(c.g), p[2] = ToByte(c.b), p[3] = ToByte(a);
      return;
    }
    constexpr float k = 1.0f / 255.0f;
    float keep = p[3] * k * (1.0f - a);
    float outA = a + keep;
    float inv = 1.0f / outA;
    float sa = a * inv, sk = keep * inv * k;
    p[0] = ToByte(c.r * sa + p[0] * sk);
    p[1] = ToByte(c.g * sa + p[1] * sk);
    p[2] = ToByte(c.b * sa + p[2] * sk);
    p[3] = ToByte(outA);
  }

  // Painting helpers, each anti-aliased at its edges.
  void FillVerticalGradient(Color top, Color bottom);
  void FillRadialGradient(Vector2 center, float radius, Color inner, Color outer);
  void FillRect(float x, float y, float w, float h, Color c) { FillRoundedRect(x, y, w, h, 0, c); }
  void FillRoundedRect(float x, float y, float w, float h, float radius, Color c);
  // The same box shaded from `top` to `bottom`.
  void FillRoundedRectGradient(float x, float y, float w, float h, float radius, Color top, Color bottom);
  // A ring of `thickness` just inside the box's edge.
  void StrokeRoundedRect(float x, float y, float w, float h, float radius, float thickness, Color c);
  void FillCircle(Vector2 center, float radius, Color c);
  // A ring centred on `radius`.
  void StrokeCircle(Vector2 center, float radius, float thickness, Color c);
  void FillPolygon(const std::vector<Vector2>& points, Color c);
  void FillStar(Vector2 center, float outerRadius, float innerRadius, int points, Color c, float rotationDeg = -90);
  void DrawLine(Vector2 a, Vector2 b, float thickness, Color c);
  // A soft halo: `c` fading out over `radius` beyond the shape's distance field.
  void Glow(float x, float y, float w, float h, float cornerRadius, float radius, Color c);

  // Blends fn(px, py) over every pixel of the box [x0, x1) × [y0, y1) (clipped to the
  // picture); px, py are the pixel's centre. The way to paint a custom shading.
  template <typename Fn>
  void Paint(int x0, int y0, int x1, int y1, Fn&& fn) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width_);
    y1 = std::min(y1, height_);
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        Color c = fn(x + 0.5f, y + 0.5f);
        if (c.a > 0.0f) Blend(x, y, c);
      }
    }
  }

  // Distance from p to a rounded box (negative inside), for custom painting.
  static float RoundedBoxDistance(Vector2 p, float x, float y, float w, float h, float radius);

 private:
  static uint8_t ToByte(float v) {
    return static_cast<uint8_t>((v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v) * 255.0f + 0.5f);
  }

  int width_ = 0, height_ = 0;
  std::vector<uint8_t> pixels_;
};

}  // namespace engine
