/*
 * Paints a theme's backdrop and tile pictures from its palette. Background lays down sky and
 * ground, then orbs and stars, the sun and the hills, each over the last. One Scatter feeds the
 * sky details and then the hills, so the order and number of draws decide the scene a seed gives.
 * The tile pictures share one size, and Blog and Stroke also share inset and corner radius, so the
 * outline fits the body.
 */
#include "gameplay/art/ThemePainter.h"

#include <cmath>

#include "gameplay/art/ArtColor.h"

namespace tovo {

using engine::Clamp;
using engine::Color;
using engine::Image;
using engine::Vector2;
using namespace art;

namespace {

constexpr float kHorizon = 0.34f;  // share of the height where the ground begins

// Wraps negative values upwards too (-0.25 gives 0.75), which the grid left of centre relies on.
float Fract(float v) { return v - std::floor(v); }

// Sky and ground gradients, the perspective grid and the horizon haze. Everything
// but the grid depends on the row only, so it is worked out once a row.
void PaintSkyAndGround(Image& img, const ThemePalette& p) {
  int w = img.width(), h = img.height();
  float horizon = h * kHorizon;
  float cx = w * 0.5f;
  for (int row = 0; row < h; ++row) {
    float y = row + 0.5f;
    // Strongest at the horizon, 0.55, and down by a factor of e for every 3.5% of the height on
    // either side.
    float haze = std::exp(-std::fabs(y - horizon) / (h * 0.035f)) * 0.55f;
    if (y < horizon) {
      float t = y / horizon;
      // Squaring t holds the top colour longer: halfway down, only a quarter of the horizon colour
      // is mixed in.
      Color c = Mix(Mix(p.skyTop, p.skyHorizon, t * t), p.sunGlow, haze);
      c.a = 1;
      for (int x = 0; x < w; ++x) img.Set(x, row, c);
      continue;
    }
    float t = (y - horizon) / (h - horizon);
    Color ground = Mix(Mix(Darken(p.skyHorizon, 0.35f), p.ground, std::sqrt(t)), p.sunGlow, haze);
    ground.a = 1;
    // The ground plane: depth grows as 1 / (distance below the horizon).
    float dy = y - horizon;
    // The floor of 0.5 avoids dividing by zero when a row's centre falls on the horizon.
    float depth = 60.0f / std::max(dy, 0.5f);
    float fz = std::fabs(Fract(depth * 3.0f) - 0.5f);
    // Line widths of about a pixel in grid units, so far lines thin out instead of shimmering.
    float wx = depth / 42.0f * 1.2f, wz = 3.0f * 60.0f / (dy * dy + 1.0f) * 1.2f;
    // Once a line is half a cell wide, neighbours would merge into a solid band, so cross lines
    // are dropped near the horizon: wz is 0.24 at dy = 30 but 0.54 at dy = 20.
    float lz = wz < 0.5f ? Clamp(1.0f - (0.5f - fz) / wz, 0.0f, 1.0f) : 0.0f;
    float strength = (0.25f + 0.55f * Clamp(t * 1.6f, 0.0f, 1.0f)) * 0.8f;
    float invWx = 1.0f / std::max(wx, 1e-4f);
    for (int x = 0; x < w; ++x) {
      float gx = (x + 0.5f - cx) * depth / 42.0f;
      // Distance to the nearest whole gx. A line runs down the middle, and the spacing is 42 /
      // depth pixels, 21 at dy = 30.
      float fx = std::fabs(Fract(gx + 0.5f) - 0.5f);
      float lx = Clamp(1.0f - fx * invWx, 0.0f, 1.0f);
      // The stronger of the two lines wins instead of their sum, so crossings are no brighter than
      // the lines.
      Color c = Mix(ground, p.grid, std::max(lx, lz) * strength);
      c.a = 1;
      img.Set(x, row, c);
    }
  }
}

// The big striped orb sinking into the horizon.
void PaintSun(Image& img, const ThemePalette& p) {
  float w = static_cast<float>(img.width()), h = static_cast<float>(img.height());
  Vector2 c{w * 0.5f, h * kHorizon - h * 0.075f};
  float r = w * 0.30f;
  img.FillRadialGradient(c, r * 1.7f, Alpha(p.sunGlow, 0.5f), Alpha(p.sunGlow, 0.0f));
  float top = c.y - r, horizon = h * kHorizon;
  // The lower bound is the horizon row, which cuts off any part of the disc below it; the glow
  // above is not cut.
  img.Paint(static_cast<int>(c.x - r) - 1, static_cast<int>(top) - 1, static_cast<int>(c.x + r) + 2,
            static_cast<int>(horizon), [&](float x, float y) {
              float d = std::hypot(x - c.x, y - c.y) - r;
              float cover = Clamp(0.5f - d, 0.0f, 1.0f);
              float t = Clamp((y - top) / (2 * r), 0.0f, 1.0f);
              // Gaps widen towards the bottom, the classic retro sun.
              float band = (y - c.y) / r;
              if (band > -0.1f) {
                // The gap grows from 0.02 at the first stripe to about 0.097 at the bottom, still
                // under the 0.16 period, so some sun is left between gaps.
                float period = 0.16f, gap = 0.02f + 0.07f * (band + 0.1f);
                float phase = Fract((band + 0.1f) / period) * period;
                // The distance to the nearer gap edge, turned into pixels by r, softens the
                // stripe: half covered at the edge, empty half a pixel in.
                if (phase < gap) cover *= Clamp(0.5f - std::min(phase, gap - phase) * r, 0.0f, 1.0f);
              }
              return Alpha(Mix(Lighten(p.sun, 0.55f), p.sun, t), cover);
            });
}

void PaintHills(Image& img, const ThemePalette& p, Scatter& rnd) {
  float w = static_cast<float>(img.width()), h = static_cast<float>(img.height());
  float horizon = h * kHorizon;
  for (int layer = 0; layer < 2; ++layer) {
    std::vector<Vector2> pts;
    // Starts and ends 2 pixels outside the picture and below the horizon, so no edge of the
    // polygon shows.
    pts.push_back({-2, horizon + 2});
    float peak = layer == 0 ? h * 0.055f : h * 0.03f;
    for (int i = 0; i <= 12; ++i) {
      float x = w * i / 12.0f;
      float centre = std::fabs(x - w * 0.5f) / (w * 0.5f);  // hills rise towards the sides
      // The middle rises at most 0.25 of peak and the sides 1.25, about 0.069h for the back layer,
      // which is painted first.
      pts.push_back({x, horizon - peak * (0.25f + centre) * rnd.Range(0.55f, 1.0f)});
    }
    pts.push_back({w + 2, horizon + 2});
    Color hill = layer == 0 ? Mix(p.skyTop, p.skyHorizon, 0.45f) : Darken(p.skyHorizon, 0.55f);
    img.FillPolygon(pts, Alpha(hill, 1.0f));
  }
  // Rim light along the horizon.
  img.DrawLine({0, horizon}, {w, horizon}, 1.5f, Alpha(Lighten(p.sunGlow, 0.3f), 0.9f));
}

void PaintSkyDetails(Image& img, const ThemePalette& p, Scatter& rnd) {
  float w = static_cast<float>(img.width()), h = static_cast<float>(img.height());
  for (int i = 0; i < 4; ++i) {
    // Braces evaluate left to right, so x is drawn before y; a plain function call would not
    // promise that order and could change the scene.
    Vector2 c{rnd.Range(0.1f, 0.9f) * w, rnd.Range(0.15f, 0.9f) * h * kHorizon};
    float r = rnd.Range(30, 70);
    img.FillRadialGradient(c, r, Alpha(p.orb, 0.22f), Alpha(p.orb, 0.0f));
  }
  for (int i = 0; i < 45; ++i) {
    Vector2 c{rnd.Range(0, w), rnd.Range(0, h * kHorizon * 0.85f)};
    // Either branch takes one draw, so a star uses five whatever its size. Changing the number of
    // orbs or stars still shifts the hills for the same seed.
    float size = rnd.Next() < 0.85f ? rnd.Range(0.5f, 1.1f) : rnd.Range(1.2f, 1.8f);
    float bright = rnd.Range(0.35f, 0.95f);
    img.FillCircle(c, size, Alpha(Lighten(p.orb, 0.7f), bright));
    if (size > 1.2f) img.FillRadialGradient(c, size * 5, Alpha(p.orb, 0.35f), Alpha(p.orb, 0.0f));
  }
}

}  // namespace

Image ThemePainter::Background(const ThemePalette& p, int seed) {
  Image img(kBackgroundWidth, kBackgroundHeight, Color::Black());
  // Converted to unsigned first, so a negative seed wraps in a defined way.
  Scatter rnd(static_cast<uint32_t>(seed) + 17u);
  PaintSkyAndGround(img, p);
  PaintSkyDetails(img, p, rnd);
  PaintSun(img, p);
  PaintHills(img, p, rnd);
  return img;
}

Image ThemePainter::Blog(const ThemePalette& p) {
  Image img(kTileSize, kTileSize);
  float i = kTileInset, s = kTileSize - 2 * kTileInset, r = 34;
  img.Glow(i, i, s, s, r, kTileInset, Alpha(p.tileGlow, 0.55f));
  img.FillRoundedRectGradient(i, i, s, s, r, p.tileTop, p.tileBottom);
  // Inner bevel: a lighter rim and a soft sheen on the far half.
  img.StrokeRoundedRect(i + 3, i + 3, s - 6, s - 6, r - 3, 5, Alpha(Lighten(p.tileTop, 0.5f), 0.55f));
  img.FillRoundedRectGradient(i + 14, i + 12, s - 28, s * 0.42f, r - 12, Alpha(Color::White(), 0.32f),
                              Alpha(Color::White(), 0.0f));
  img.FillRadialGradient({kTileSize * 0.5f, kTileSize * 0.55f}, s * 0.42f, Alpha(Lighten(p.tileTop, 0.4f), 0.25f),
                         Alpha(p.tileTop, 0.0f));
  return img;
}

Image ThemePainter::Stroke(const ThemePalette& p) {
  Image img(kTileSize, kTileSize);
  float i = kTileInset, s = kTileSize - 2 * kTileInset, r = 34;
  // A ring-shaped glow: strong at the outline, fading both ways.
  img.Paint(0, 0, kTileSize, kTileSize, [&](float x, float y) {
    // The absolute distance treats inside and outside alike. Halfway to the inset, t = 0.5 leaves
    // an alpha of 0.15 out of 0.6.
    float d = std::fabs(Image::RoundedBoxDistance({x, y}, i, i, s, s, r));
    float t = Clamp(1.0f - d / kTileInset, 0.0f, 1.0f);
    return Alpha(p.stroke, t * t * 0.6f);
  });
  img.StrokeRoundedRect(i - 2, i - 2, s + 4, s + 4, r + 2, 7, Alpha(Lighten(p.stroke, 0.35f), 1.0f));
  img.StrokeRoundedRect(i, i, s, s, r, 2.5f, Alpha(Color::White(), 0.85f));
  return img;
}

Image ThemePainter::Effect(const ThemePalette& p) {
  Image img(kTileSize, kTileSize);
  // Sizes below are in pixels from this centre, with the longest rays reaching 124, so a tile
  // under 248 wide would cut them off.
  Vector2 c{kTileSize * 0.5f, kTileSize * 0.5f};
  img.FillRadialGradient(c, 124, Alpha(p.flash, 0.55f), Alpha(p.flash, 0.0f));
  img.StrokeCircle(c, 92, 16, Alpha(p.flash, 0.45f));
  img.StrokeCircle(c, 92, 6, Alpha(Lighten(p.flash, 0.6f), 1.0f));
  for (int k = 0; k < 12; ++k) {
    // Rays are 30 degrees apart and turned by about 15, so none lies on an axis; odd ones are
    // shorter and thinner.
    float a = k * engine::kPi / 6 + 0.26f;
    Vector2 dir{std::cos(a), std::sin(a)};
    float inner = k % 2 ? 102 : 106, outer = k % 2 ? 116 : 124;
    img.DrawLine(c + dir * inner, c + dir * outer, k % 2 ? 4.0f : 6.0f, Alpha(Lighten(p.flash, 0.5f), 0.9f));
  }
  img.FillRadialGradient(c, 60, Alpha(Color::White(), 0.5f), Alpha(p.flash, 0.0f));
  return img;
}

}  // namespace tovo
