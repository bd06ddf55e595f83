/*
 * Turns one screen sprite into textured triangles appended to a mesh buffer. Build chooses the
 * shape: a fan for a partial radial fill, one quad for a plain sprite, or up to nine quads for a
 * sliced one. Cutting, snapping and slicing all happen on the upright box, and Placement rotates
 * the finished corners last, so the texture follows the cuts. Nothing is cleared here, so several
 * sprites can share a buffer.
 */
#include "platform/render/ScreenMesher.h"

#include <cmath>

namespace engine {

namespace {

// Turns canvas points of the unrotated box about the pivot.
struct Placement {
  float px, py, cs, sn;
  Vector2 operator()(float x, float y) const {
    float dx = x - px, dy = y - py;
    return {px + dx * cs - dy * sn, py + dx * sn + dy * cs};
  }
};

struct Patch {
  float x0, y0, x1, y1;  // canvas
  float u0, v0, u1, v1;  // texture
};

void EmitPatch(Patch p, float clipX1, float clipY0, const Placement& place, MeshBuffer& out) {
  // Fills cut the patch at the filled edge, with the texture cut to match.
  if (p.x1 > clipX1) {
    if (p.x0 >= clipX1) return;
    p.u1 = p.u0 + (p.u1 - p.u0) * (clipX1 - p.x0) / (p.x1 - p.x0);
    p.x1 = clipX1;
  }
  if (p.y0 < clipY0) {
    if (p.y1 <= clipY0) return;
    // The top is cut away and the bottom stays. A patch from y = 0 to 10 with v from 0 to 1, cut
    // at 4, starts at v = 1 - 6 / 10 = 0.4.
    p.v0 = p.v1 - (p.v1 - p.v0) * (p.y1 - clipY0) / (p.y1 - p.y0);
    p.y0 = clipY0;
  }
  if (p.x1 - p.x0 <= 0 || p.y1 - p.y0 <= 0) return;
  Vector2 a = place(p.x0, p.y0), b = place(p.x1, p.y0), c = place(p.x1, p.y1), d = place(p.x0, p.y1);
  // Indices count from the first vertex just added, since the buffer may already hold other
  // sprites.
  int i = out.Add(a.x, a.y, p.u0, p.v0);
  out.Add(b.x, b.y, p.u1, p.v0);
  out.Add(c.x, c.y, p.u1, p.v1);
  out.Add(d.x, d.y, p.u0, p.v1);
  out.Triangle(i, i + 1, i + 2);
  out.Triangle(i, i + 2, i + 3);
}

// Builds a fan from the box's centre, with rim points at the top, at each corner passed and at the
// end angle. In a square, an amount of 0.25 gives rim points at 0, 45 and 90 degrees, so two
// triangles.
void EmitRadial(const ScreenSpriteShape& s, float amount, const Placement& place, MeshBuffer& out) {
  float hw = s.w * 0.5f, hh = s.h * 0.5f, cx = s.x + hw, cy = s.y + hh;
  auto uvAt = [&](float x, float y, float& u, float& v) {
    u = s.u0 + (s.u1 - s.u0) * (x - s.x) / s.w;
    v = s.v0 + (s.v1 - s.v0) * (y - s.y) / s.h;
  };
  // Angles clockwise from the top; the box's corners are where its outline bends.
  float corner = std::atan2(hw, hh);
  const float stops[6] = {0, corner, kPi - corner, kPi + corner, 2 * kPi - corner, 2 * kPi};
  float end = amount * 2 * kPi;
  auto rim = [&](float angle, float& x, float& y) {
    float dx = std::sin(angle), dy = -std::cos(angle);
    // Follows the ray to whichever side it meets first. A direction almost parallel to a side gets
    // a huge distance for it, which avoids dividing by zero.
    float t = std::min(std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e9f, std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e9f);
    x = cx + dx * t;
    y = cy + dy * t;
  };
  Vector2 c = place(cx, cy);
  float u, v;
  uvAt(cx, cy, u, v);
  int center = out.Add(c.x, c.y, u, v);
  int previous = -1;
  for (int i = 0; i < 6; ++i) {
    float angle = std::min(stops[i], end);
    float x, y;
    rim(angle, x, y);
    uvAt(x, y, u, v);
    Vector2 p = place(x, y);
    int idx = out.Add(p.x, p.y, u, v);
    if (previous >= 0) out.Triangle(center, previous, idx);
    previous = idx;
    if (stops[i] >= end) break;
  }
}

}  // namespace

void ScreenMesher::Build(const ScreenSpriteShape& s, MeshBuffer& out) {
  if (s.w <= 0 || s.h <= 0) return;
  float amount = Clamp(s.fillAmount, 0.0f, 1.0f);
  if (s.fill != FillMethod::None && amount <= 0) return;
  float rad = s.rotationDeg * kDeg2Rad;
  Placement place{s.x + s.pivot.x * s.w, s.y + s.pivot.y * s.h, std::cos(rad), std::sin(rad)};

  // A full ring is the whole box, so it takes the ordinary path below and keeps its borders; a
  // partial one ignores them.
  if (s.fill == FillMethod::Radial360 && amount < 1) {
    EmitRadial(s, amount, place, out);
    return;
  }
  float clipX1 = s.fill == FillMethod::Horizontal ? s.x + s.w * amount : s.x + s.w;
  float clipY0 = s.fill == FillMethod::Vertical ? s.y + s.h * (1 - amount) : s.y;

  bool sliced = s.borderLeft + s.borderRight + s.borderTop + s.borderBottom > 0;
  if (!sliced) {
    EmitPatch({s.x, s.y, s.x + s.w, s.y + s.h, s.u0, s.v0, s.u1, s.v1}, clipX1, clipY0, place, out);
    return;
  }
  float bl = static_cast<float>(s.borderLeft), br = static_cast<float>(s.borderRight);
  float bt = static_cast<float>(s.borderTop), bb = static_cast<float>(s.borderBottom);
  // One shrink for both axes keeps the corners round in a box smaller than its borders.
  float kx = bl + br > s.w ? s.w / (bl + br) : 1.0f;
  float ky = bt + bb > s.h ? s.h / (bt + bb) : 1.0f;
  // Borders totalling 40 in a box 20 wide give 0.5, and the vertical borders halve too even if the
  // height has room.
  kx = ky = std::min(kx, ky);
  float xs[4] = {s.x, s.x + bl * kx, s.x + s.w - br * kx, s.x + s.w};
  float ys[4] = {s.y, s.y + bt * ky, s.y + s.h - bb * ky, s.y + s.h};
  // Neighbouring patches share these cut lines, so rounding them moves both sides together and
  // opens no gap. A rotated box is left alone, as its edges don't run along the pixel grid.
  if (s.snapStep > 0 && s.rotationDeg == 0) {
    for (int i = 0; i < 4; ++i) {
      xs[i] = std::round(xs[i] / s.snapStep) * s.snapStep;
      ys[i] = std::round(ys[i] / s.snapStep) * s.snapStep;
    }
  }
  // Texture coordinates per region pixel. The borders keep their full share of the texture even
  // when shrunk on screen.
  float du = (s.u1 - s.u0) / s.regionWidth, dv = (s.v1 - s.v0) / s.regionHeight;
  const float us[4] = {s.u0, s.u0 + bl * du, s.u1 - br * du, s.u1};
  const float vs[4] = {s.v0, s.v0 + bt * dv, s.v1 - bb * dv, s.v1};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      // Borders that fill the box leave no middle, and snapping can close a thin strip; such
      // patches are skipped.
      if (xs[c + 1] <= xs[c] || ys[r + 1] <= ys[r]) continue;
      EmitPatch({xs[c], ys[r], xs[c + 1], ys[r + 1], us[c], vs[r], us[c + 1], vs[r + 1]}, clipX1, clipY0, place, out);
    }
  }
}

}  // namespace engine
