/*
 * Paints shapes into an RGBA8 buffer by working out a colour at the centre of each pixel in a box.
 * The edged shapes pick a box a little larger than themselves and hand Paint a function; it turns
 * a signed distance into coverage, coverage scales the colour's alpha, and Blend lays the result
 * over the stored pixel. Gradients and the halo follow the same path with a ramp in place of the
 * edge, except the vertical gradient, which blends whole rows itself. Blending depends on what is
 * already stored, so the order of calls decides what ends up on top.
 */
#include "platform/render/Image.h"

namespace engine {

namespace {

uint8_t Byte(float v) { return static_cast<uint8_t>(Clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Pixel coverage of a shape from its signed distance (in pixels) at the pixel centre.
float Coverage(float distance) { return Clamp(0.5f - distance, 0.0f, 1.0f); }

// Scales the colour's own alpha instead of replacing it, so a half-transparent colour at half
// coverage ends at a quarter. Red, green and blue stay as they are because the picture holds
// straight alpha.
Color WithAlpha(Color c, float a) { return {c.r, c.g, c.b, c.a * a}; }

Color Mix(Color a, Color b, float t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

// Projects p onto the line through a and b, clamps the position to the segment's ends and measures
// from there. A zero-length segment takes t = 0, which avoids dividing by zero and gives the
// distance to a. The square root is left to the caller, since comparing distances doesn't need it.
float SegmentDistanceSquared(Vector2 p, Vector2 a, Vector2 b) {
  Vector2 pa = p - a, ba = b - a;
  float len2 = ba.x * ba.x + ba.y * ba.y;
  float t = len2 > 0 ? Clamp((pa.x * ba.x + pa.y * ba.y) / len2, 0.0f, 1.0f) : 0.0f;
  Vector2 d = pa - ba * t;
  return d.x * d.x + d.y * d.y;
}

float SegmentDistance(Vector2 p, Vector2 a, Vector2 b) { return std::sqrt(SegmentDistanceSquared(p, a, b)); }

}  // namespace

// Negative sizes become zero, giving an empty picture. The buffer size reads width_ and height_,
// so those members must stay declared before pixels_. Both factors are widened to size_t before
// multiplying, so a large picture doesn't overflow int.
Image::Image(int width, int height, Color fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4) {
  uint8_t px[4] = {Byte(fill.r), Byte(fill.g), Byte(fill.b), Byte(fill.a)};
  for (size_t i = 0; i < pixels_.size(); i += 4) {
    for (size_t k = 0; k < 4; ++k) pixels_[i + k] = px[k];
  }
}

// The byte count must match the size exactly, because the other methods index the buffer from
// width_ and height_ alone.
Image Image::FromPixels(int width, int height, std::vector<uint8_t> rgba) {
  Image img;
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) return img;
  img.width_ = width;
  img.height_ = height;
  img.pixels_ = std::move(rgba);
  return img;
}

Color Image::Get(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color::Clear();
  const uint8_t* p = &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

// Overwrites all four channels, alpha included, with no blending; Blend is the one that mixes.
// Points outside the picture are ignored.
void Image::Set(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4];
  p[0] = ToByte(c.r);
  p[1] = ToByte(c.g);
  p[2] = ToByte(c.b);
  p[3] = ToByte(c.a);
}

// Folds the point into one quarter of the box, then measures to an inner box shrunk by the radius
// and takes the radius off again. For a 10 by 10 box at the origin with radius 2, the point (12,
// 5) gives qx = 4 and qy = -3, so the distance is 4 - 2 = 2; the centre gives -3 - 2 = -5.
float Image::RoundedBoxDistance(Vector2 p, float x, float y, float w, float h, float radius) {
  float hx = w * 0.5f, hy = h * 0.5f;
  // A radius above half the shorter side would make the inner box negative, so it is capped there;
  // a large value gives a pill shape.
  radius = Clamp(radius, 0.0f, std::min(hx, hy));
  float qx = std::fabs(p.x - (x + hx)) - (hx - radius);
  float qy = std::fabs(p.y - (y + hy)) - (hy - radius);
  float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

void Image::FillVerticalGradient(Color top, Color bottom) {
  for (int y = 0; y < height_; ++y) {
    // Dividing by height - 1 makes the last row exactly `bottom`; a picture one row high takes
    // `top` and avoids dividing by zero.
    Color c = Mix(top, bottom, height_ > 1 ? y / static_cast<float>(height_ - 1) : 0.0f);
    for (int x = 0; x < width_; ++x) Blend(x, y, c);
  }
}

void Image::FillRadialGradient(Vector2 center, float radius, Color inner, Color outer) {
  if (radius <= 0) return;
  int x0 = static_cast<int>(std::floor(center.x - radius)), x1 = static_cast<int>(std::ceil(center.x + radius));
  int y0 = static_cast<int>(std::floor(center.y - radius)), y1 = static_cast<int>(std::ceil(center.y + radius));
  Paint(x0, y0, x1, y1, [&](float px, float py) {
    float dx = px - center.x, dy = py - center.y;
    float d = std::sqrt(dx * dx + dy * dy);
    if (d >= radius) return Color::Clear();
    return Mix(inner, outer, d / radius);
  });
}

void Image::FillRoundedRect(float x, float y, float w, float h, float radius, Color c) {
  // The casts drop the fraction and Paint excludes the far edge, hence the margins of 1 and 2.
  // With x = 2.5 and w = 4 the box covers pixels 1 to 7, enough for the half-covered pixels at 2
  // and 6.
  Paint(static_cast<int>(x) - 1, static_cast<int>(y) - 1, static_cast<int>(x + w) + 2, static_cast<int>(y + h) + 2,
        [&](float px, float py) { return WithAlpha(c, Coverage(RoundedBoxDistance({px, py}, x, y, w, h, radius))); });
}

void Image::FillRoundedRectGradient(float x, float y, float w, float h, float radius, Color top, Color bottom) {
  Paint(static_cast<int>(x) - 1, static_cast<int>(y) - 1, static_cast<int>(x + w) + 2, static_cast<int>(y + h) + 2,
        [&](float px, float py) {
          float cover = Coverage(RoundedBoxDistance({px, py}, x, y, w, h, radius));
          if (cover <= 0) return Color::Clear();
          // Edge pixels can have centres just outside the box, so the position is clamped. The
          // floor of 1 on the height avoids dividing by zero.
          return WithAlpha(Mix(top, bottom, Clamp((py - y) / std::max(h, 1.0f), 0.0f, 1.0f)), cover);
        });
}

void Image::StrokeRoundedRect(float x, float y, float w, float h, float radius, float thickness, Color c) {
  Paint(static_cast<int>(x) - 1, static_cast<int>(y) - 1, static_cast<int>(x + w) + 2, static_cast<int>(y + h) + 2,
        [&](float px, float py) {
          float d = RoundedBoxDistance({px, py}, x, y, w, h, radius);
          // The ring spans distances from -thickness to 0. With thickness 4, a distance of -2
          // gives -2 and is fully covered, while 0 and -4 both give 0 and are half covered.
          return WithAlpha(c, Coverage(std::fabs(d + thickness * 0.5f) - thickness * 0.5f));
        });
}

void Image::FillCircle(Vector2 center, float radius, Color c) {
  int x0 = static_cast<int>(center.x - radius) - 1, x1 = static_cast<int>(center.x + radius) + 2;
  int y0 = static_cast<int>(center.y - radius) - 1, y1 = static_cast<int>(center.y + radius) + 2;
  Paint(x0, y0, x1, y1, [&](float px, float py) {
    float dx = px - center.x, dy = py - center.y;
    return WithAlpha(c, Coverage(std::sqrt(dx * dx + dy * dy) - radius));
  });
}

void Image::StrokeCircle(Vector2 center, float radius, float thickness, Color c) {
  // The ring reaches half its thickness beyond `radius`, so the painted box must grow by that much
  // or the outer edge would be cut off.
  float outer = radius + thickness * 0.5f;
  int x0 = static_cast<int>(center.x - outer) - 1, x1 = static_cast<int>(center.x + outer) + 2;
  int y0 = static_cast<int>(center.y - outer) - 1, y1 = static_cast<int>(center.y + outer) + 2;
  Paint(x0, y0, x1, y1, [&](float px, float py) {
    float dx = px - center.x, dy = py - center.y;
    return WithAlpha(c, Coverage(std::fabs(std::sqrt(dx * dx + dy * dy) - radius) - thickness * 0.5f));
  });
}

void Image::FillPolygon(const std::vector<Vector2>& points, Color c) {
  if (points.size() < 3) return;
  float minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
  for (auto p : points) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  size_t n = points.size();
  Paint(static_cast<int>(minX) - 1, static_cast<int>(minY) - 1, static_cast<int>(maxX) + 2, static_cast<int>(maxY) + 2,
        [&](float px, float py) {
          float dist2 = 1e18f;
          bool inside = false;
          // j trails i and starts at the last point, so the outline closes itself.
          for (size_t i = 0, j = n - 1; i < n; j = i++) {
            Vector2 a = points[i], b = points[j];
            dist2 = std::min(dist2, SegmentDistanceSquared({px, py}, a, b));
            // Even-odd test: each edge crossed by a ray to the right flips `inside`, so areas a
            // self-crossing outline covers twice stay empty. The first condition also rules out
            // horizontal edges, which keeps the division from hitting zero.
            if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x) inside = !inside;
          }
          // Only the last pixel either side of the outline is partly covered.
          if (dist2 >= 1.0f) return inside ? c : Color::Clear();
          float dist = std::sqrt(dist2);
          return WithAlpha(c, Coverage(inside ? -dist : dist));
        });
}

void Image::FillStar(Vector2 center, float outerRadius, float innerRadius, int points, Color c, float rotationDeg) {
  if (points < 2) return;
  std::vector<Vector2> poly;
  poly.reserve(static_cast<size_t>(points) * 2);
  for (int i = 0; i < points * 2; ++i) {
    float r = (i % 2 == 0) ? outerRadius : innerRadius;
    // Tips and notches alternate every 180 / points degrees: 5 points give 10 corners 36 degrees
    // apart. As y runs down, a rotation of -90 puts the first tip at the top.
    float a = (rotationDeg + i * 180.0f / points) * kDeg2Rad;
    poly.push_back({center.x + std::cos(a) * r, center.y + std::sin(a) * r});
  }
  FillPolygon(poly, c);
}

void Image::DrawLine(Vector2 a, Vector2 b, float thickness, Color c) {
  float h = thickness * 0.5f;
  int x0 = static_cast<int>(std::min(a.x, b.x) - h) - 1, x1 = static_cast<int>(std::max(a.x, b.x) + h) + 2;
  int y0 = static_cast<int>(std::min(a.y, b.y) - h) - 1, y1 = static_cast<int>(std::max(a.y, b.y) + h) + 2;
  // Distance to the segment less half the thickness gives round ends, and a dot when a equals b.
  Paint(x0, y0, x1, y1, [&](float px, float py) { return WithAlpha(c, Coverage(SegmentDistance({px, py}, a, b) - h)); });
}

void Image::Glow(float x, float y, float w, float h, float cornerRadius, float radius, Color c) {
  if (radius <= 0) return;
  Paint(static_cast<int>(x - radius) - 1, static_cast<int>(y - radius) - 1, static_cast<int>(x + w + radius) + 2,
        static_cast<int>(y + h + radius) + 2, [&](float px, float py) {
          float d = RoundedBoxDistance({px, py}, x, y, w, h, cornerRadius);
          if (d >= radius) return Color::Clear();
          float t = d <= 0 ? 1.0f : 1.0f - d / radius;
          // Squaring makes the halo fall quickly near the shape and fade gently at its rim:
          // halfway out, t = 0.5 leaves a quarter of the alpha. Inside the shape the colour keeps
          // its full alpha.
          return WithAlpha(c, t * t);
        });
}

}  // namespace engine
