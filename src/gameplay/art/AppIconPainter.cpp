/*
 * Draws the game's icon in two forms from one set of measurements. Layout turns a side length into
 * shapes and colours, and both Paint and Svg take their geometry from it, so a change there moves
 * the pixel and vector icons together. Each then draws back to front: backdrop, road, tiles, halo,
 * ball, highlight. No state is kept between calls. The small text helpers serve the SVG form
 * alone.
 */
#include "gameplay/art/AppIconPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tovo {

using engine::Color;
using engine::Image;
using engine::Vector2;

AppIconPainter::Shapes AppIconPainter::Layout(float s) {
  Shapes d;
  // The rounded square leaves a margin, as desktop icon themes do.
  d.margin = s * 0.06f;
  d.side = s - 2 * d.margin;
  d.corner = s * 0.22f;
  d.top = Color(0.13f, 0.07f, 0.32f);
  d.bottom = Color(0.45f, 0.12f, 0.50f);

  // The road runs from near the bottom edge towards a far point, its tiles shrinking with depth.
  const float cx = s * 0.5f, horizon = s * 0.40f, bottom = d.margin + d.side * 0.96f, half = d.side * 0.33f;
  // Half the road's width at height y: 18% of `half` at the horizon, growing in a straight line to
  // all of it at the bottom. For s = 512 that is about 26.8 rising to 148.7.
  auto across = [&](float y) { return half * (0.18f + 0.82f * (y - horizon) / (bottom - horizon)); };
  // The corners go round the outline in order, so the polygon does not cross itself.
  auto band = [&](float y0, float y1, float narrow) {
    return std::vector<Vector2>{{cx - across(y0) * narrow, y0},
                                {cx + across(y0) * narrow, y0},
                                {cx + across(y1) * narrow, y1},
                                {cx - across(y1) * narrow, y1}};
  };
  d.road = band(horizon, bottom, 1.0f);
  d.roadColor = Color(0.05f, 0.03f, 0.14f, 0.55f);
  const float rows[][2] = {{0.78f, 0.97f}, {0.58f, 0.72f}, {0.46f, 0.54f}};
  // Rows are fractions of the way from horizon to bottom. At s = 512 the first spans y from about
  // 406.4 to 455.5. The 0.88 leaves a strip of road showing on both sides.
  for (const auto& r : rows) {
    d.tiles.push_back(band(horizon + (bottom - horizon) * r[0], horizon + (bottom - horizon) * std::min(r[1], 0.985f), 0.88f));
  }
  d.tileColor = Color(0.36f, 0.86f, 0.98f, 0.85f);

  // The ball, mid-hop over the nearest tile, with its halo; lit from the upper left, warm
  // white there, shading to pink at the far rim, with a highlight.
  d.ball = {cx, s * 0.42f};
  d.radius = s * 0.15f;
  d.glowReach = d.radius * 0.9f;
  d.glow = Color(1.0f, 0.55f, 0.85f, 0.55f);
  d.light = {d.ball.x - d.radius * 0.3f, d.ball.y - d.radius * 0.35f};
  // The rim point farthest from the light is about 1.46 radii away, so with a reach of 1.7 the
  // blend gets to roughly 86% of `shade` there.
  d.lightReach = d.radius * 1.7f;
  d.lit = Color(1.0f, 0.96f, 0.80f);
  d.shade = Color(0.96f, 0.30f, 0.58f);
  d.shine = {d.ball.x - d.radius * 0.35f, d.ball.y - d.radius * 0.4f};
  d.shineRadius = d.radius * 0.22f;
  d.shineColor = Color(1, 1, 1, 0.85f);
  return d;
}

Image AppIconPainter::Paint(int size) {
  // A zero or negative size still gives a 1 by 1 image.
  size = std::max(size, 1);
  const Shapes d = Layout(static_cast<float>(size));
  Image img(size, size);
  img.FillRoundedRectGradient(d.margin, d.margin, d.side, d.side, d.corner, d.top, d.bottom);
  img.FillPolygon(d.road, d.roadColor);
  for (const auto& tile : d.tiles) img.FillPolygon(tile, d.tileColor);
  img.Glow(d.ball.x - d.radius, d.ball.y - d.radius, 2 * d.radius, 2 * d.radius, d.radius, d.glowReach, d.glow);
  img.Paint(static_cast<int>(d.ball.x - d.radius) - 1, static_cast<int>(d.ball.y - d.radius) - 1,
            static_cast<int>(d.ball.x + d.radius) + 2, static_cast<int>(d.ball.y + d.radius) + 2,
            [&](float px, float py) {
              // Softens the rim over one pixel: full cover half a pixel inside the radius, 0.5 on
              // it, none half a pixel outside. The box above is padded so this edge is not cut
              // off.
              const float cover = std::clamp(d.radius - std::hypot(px - d.ball.x, py - d.ball.y) + 0.5f, 0.0f, 1.0f);
              if (cover <= 0) return Color::Clear();
              const float t = std::clamp(std::hypot(px - d.light.x, py - d.light.y) / d.lightReach, 0.0f, 1.0f);
              return Color(d.lit.r + (d.shade.r - d.lit.r) * t, d.lit.g + (d.shade.g - d.lit.g) * t,
                           d.lit.b + (d.shade.b - d.lit.b) * t, cover);
            });
  img.FillCircle(d.shine, d.shineRadius, d.shineColor);
  return img;
}

namespace {

// Clamping keeps each channel to two digits, so the text and its terminator fill the 8 bytes
// exactly. Alpha is left out and must be written separately. (0.13, 0.07, 0.32) gives #211252.
std::string Hex(Color c) {
  char out[8];
  auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  std::snprintf(out, sizeof out, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
  return out;
}

std::string Num(float v) {
  char out[32];
  std::snprintf(out, sizeof out, "%.2f", v);
  return out;
}

std::string Fill(Color c) { return "fill=\"" + Hex(c) + "\" fill-opacity=\"" + Num(c.a) + "\""; }

std::string Polygon(const std::vector<Vector2>& points, Color c) {
  std::string out = "  <polygon points=\"";
  for (size_t i = 0; i < points.size(); ++i) out += (i ? " " : "") + Num(points[i].x) + "," + Num(points[i].y);
  return out + "\" " + Fill(c) + "/>\n";
}

// Opacity comes from `alpha`, not from `c.a`, so one colour can fade across several stops.
std::string Stop(float offset, Color c, float alpha) {
  return "      <stop offset=\"" + Num(offset) + "\" stop-color=\"" + Hex(c) + "\" stop-opacity=\"" + Num(alpha) + "\"/>\n";
}

}  // namespace

std::string AppIconPainter::Svg() {
  constexpr float s = 512;
  const Shapes d = Layout(s);
  const float halo = d.radius + d.glowReach;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"512\" height=\"512\" viewBox=\"0 0 512 512\">\n";
  svg += "  <defs>\n";
  svg += "    <linearGradient id=\"backdrop\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"" + Num(d.margin) +
         "\" x2=\"0\" y2=\"" + Num(d.margin + d.side) + "\">\n" + Stop(0, d.top, 1) + Stop(1, d.bottom, 1) +
         "    </linearGradient>\n";
  // The halo fades with the square of the distance beyond the ball, as the painted one does.
  svg += "    <radialGradient id=\"halo\" gradientUnits=\"userSpaceOnUse\" cx=\"" + Num(d.ball.x) + "\" cy=\"" +
         Num(d.ball.y) + "\" r=\"" + Num(halo) + "\">\n";
  // Five stops approximate the squared fade, since SVG blends linearly between them. Offsets are
  // fractions of the whole halo radius, 145.92 here, so the fade starts at the ball's rim, 76.8 /
  // 145.92 = 0.53, with opacity 0.55. Halfway out it is 0.55 × 0.25, about 0.14, and at the edge
  // 0.
  for (float f : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
    svg += Stop((d.radius + f * d.glowReach) / halo, d.glow, d.glow.a * (1 - f) * (1 - f));
  }
  svg += "    </radialGradient>\n";
  svg += "    <radialGradient id=\"ball\" gradientUnits=\"userSpaceOnUse\" cx=\"" + Num(d.light.x) + "\" cy=\"" +
         Num(d.light.y) + "\" r=\"" + Num(d.lightReach) + "\">\n" + Stop(0, d.lit, 1) + Stop(1, d.shade, 1) +
         "    </radialGradient>\n";
  svg += "  </defs>\n";
  svg += "  <rect x=\"" + Num(d.margin) + "\" y=\"" + Num(d.margin) + "\" width=\"" + Num(d.side) + "\" height=\"" +
         Num(d.side) + "\" rx=\"" + Num(d.corner) + "\" fill=\"url(#backdrop)\"/>\n";
  svg += Polygon(d.road, d.roadColor);
  for (const auto& tile : d.tiles) svg += Polygon(tile, d.tileColor);
  svg += "  <circle cx=\"" + Num(d.ball.x) + "\" cy=\"" + Num(d.ball.y) + "\" r=\"" + Num(halo) + "\" fill=\"url(#halo)\"/>\n";
  svg += "  <circle cx=\"" + Num(d.ball.x) + "\" cy=\"" + Num(d.ball.y) + "\" r=\"" + Num(d.radius) + "\" fill=\"url(#ball)\"/>\n";
  svg += "  <circle cx=\"" + Num(d.shine.x) + "\" cy=\"" + Num(d.shine.y) + "\" r=\"" + Num(d.shineRadius) + "\" " +
         Fill(d.shineColor) + "/>\n";
  return svg + "</svg>\n";
}

}  // namespace tovo
