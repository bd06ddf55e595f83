/*
 * Computes each picture from formulas on a fresh canvas and returns it by value; the functions
 * share no state and can be called in any order. Soft halos come from radial gradients, while
 * shapes that need shading or edges give Paint a function from pixel position to colour. Bright
 * parts are mixed over a base colour, and alpha is set last.
 */
#include "gameplay/art/WorldArtPainter.h"

#include <cmath>

#include "gameplay/art/ArtColor.h"
#include "gameplay/art/IconPainter.h"

namespace tovo {

using engine::Clamp;
using engine::Color;
using engine::Image;
using engine::Vector2;
using engine::Vector3;
using namespace art;

Image WorldArtPainter::Ball() {
  Image img(128, 128);
  Vector2 c{64, 64};
  float r = 50;
  img.FillRadialGradient(c, 64, Alpha(Hex(0xFFFFFF), 0.45f), Alpha(Hex(0xFFE9FF), 0.0f));
  // Lit from the top left: diffuse, a rim of bounced light and a sharp highlight.
  Vector3 light = engine::Normalize({-0.45f, -0.6f, 0.66f});
  img.Paint(0, 0, 128, 128, [&](float x, float y) {
    // Distances are in units of the radius, so 1 is the edge of the ball.
    float dx = (x - c.x) / r, dy = (y - c.y) / r, d2 = dx * dx + dy * dy;
    float d = std::sqrt(d2);
    // Softens the edge over about one pixel: half cover at exactly r, full half a pixel inside,
    // none half a pixel outside.
    float cover = Clamp((1.0f - d) * r + 0.5f, 0.0f, 1.0f);
    if (cover <= 0) return Color::Clear();
    // Height of the sphere towards the viewer. Edge pixels can have d2 just above 1, and the max
    // keeps the root from becoming NaN.
    float nz = std::sqrt(std::max(0.0f, 1.0f - d2));
    float diffuse = std::max(0.0f, dx * light.x + dy * light.y + nz * light.z);
    float rim = std::pow(1.0f - nz, 3.0f);
    // The highlight peaks up and left of the centre and reaches zero 0.32 radii away.
    float shine = std::pow(std::max(0.0f, 1.0f - std::hypot(dx + 0.38f, dy + 0.42f) / 0.32f), 2.0f);
    Color base = Mix(Hex(0xB9A4FF), Hex(0xFFFFFF), diffuse * 0.75f);
    base = Mix(base, Hex(0xFF7AE0), rim * 0.6f);
    base = Mix(base, Color::White(), shine);
    return Alpha(base, cover);
  });
  return img;
}

Image WorldArtPainter::CheckpointStars(int n) {
  n = std::max(1, std::min(n, 3));
  // Centres are 112 apart and start at 64, so three stars sit at 64, 176 and 288 in a width of
  // 352, with 64 left on both sides.
  Image img(112 * n + 16, 128);
  for (int i = 0; i < n; ++i) {
    Vector2 c{64.0f + 112 * i, 64};
    img.FillRadialGradient(c, 62, Alpha(Hex(0xFFD54A), 0.55f), Alpha(Hex(0xFF9D2E), 0.0f));
    IconPainter::Star(img, c, 50, Hex(0xFFD23F), Hex(0xFFF3B0));
  }
  return img;
}

Image WorldArtPainter::Spark() {
  Image img(32, 32);
  img.Paint(0, 0, 32, 32, [](float x, float y) {
    float d = std::hypot(x - 16, y - 16) / 16;
    float a = Clamp(1 - d, 0.0f, 1.0f);
    return Alpha(Color::White(), a * a * (0.6f + 0.4f * a));
  });
  return img;
}

Image WorldArtPainter::Road() {
  Image img(192, 512);
  // Dark glassy lanes with bright edges, fading out at both ends so the strip never ends hard.
  img.Paint(0, 0, 192, 512, [](float x, float y) {
    // Fades over the last 120 pixels of each end; y = 60 gives half strength.
    float ends = Clamp(std::min(y, 512 - y) / 120.0f, 0.0f, 1.0f);
    float edge = std::min(x, 192 - x);
    // Neutral colours: the scene tints the strip to the theme.
    Color c = Hex(0x08080C, 0.55f);
    float rim = std::exp(-edge / 3.0f);
    c = Mix(c, Hex(0xF2F2FF, 0.95f), rim);
    for (float lane : {64.0f, 128.0f}) {
      float d = std::fabs(x - lane);
      // Dashed lane dividers.
      bool dash = std::fmod(y, 64.0f) < 34.0f;
      // Dashes are 34 pixels long with gaps of 30. The period of 64 goes into the 512 height
      // exactly eight times, so the pattern stays in step from one strip to the next.
      if (dash) c = Mix(c, Hex(0xD8D8E8, 0.6f), Clamp(1.5f - d, 0.0f, 1.0f));
    }
    return Alpha(c, c.a * ends);
  });
  return img;
}

Image WorldArtPainter::Glow() {
  Image img(128, 128);
  img.FillRadialGradient({64, 64}, 64, Alpha(Color::White(), 0.8f), Alpha(Color::White(), 0.0f));
  return img;
}

}  // namespace tovo
