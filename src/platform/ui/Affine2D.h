#pragma once

#include <cmath>

#include "platform/engine/Math.h"

namespace engine {

// A 2D affine map (x, y) -> (a·x + c·y + tx, b·x + d·y + ty): how a UI element's own
// space sits in its canvas, built from each level's move, turn and scale.
struct Affine2D {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }

  // This map after `o`: (this * o)(p) = this(o(p)).
  Affine2D operator*(const Affine2D& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
            a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }

  // Counter-clockwise turn in a y-up space, as a transform's local z angle means it.
  static Affine2D TRS(Vector2 t, float degrees, Vector2 s) {
    float r = degrees * kDeg2Rad;
    float cs = std::cos(r), sn = std::sin(r);
    return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
  }

  float Determinant() const { return a * d - b * c; }

  // False (and the map left alone) when the map squashes space flat, as a zero scale does.
  bool Inverse(Affine2D* out) const {
    float det = Determinant();
    if (std::fabs(det) < 1e-12f) return false;
    float inv = 1.0f / det;
    out->a = d * inv;
    out->b = -b * inv;
    out->c = -c * inv;
    out->d = a * inv;
    out->tx = -(out->a * tx + out->c * ty);
    out->ty = -(out->b * tx + out->d * ty);
    return true;
  }

  float ScaleX() const { return std::sqrt(a * a + b * b); }
  float ScaleY() const { return std::sqrt(c * c + d * d); }
  float AngleDegrees() const { return std::atan2(b, a) / kDeg2Rad; }
};

}  // namespace engine
