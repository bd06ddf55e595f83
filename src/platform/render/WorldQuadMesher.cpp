#include "platform/render/WorldQuadMesher.h"

#include <cmath>

namespace engine {

namespace {

struct ClipVertex {
  Vector3 p;
  float u, v;
};

ClipVertex Mix(const ClipVertex& a, const ClipVertex& b, float t) {
  return {a.p + (b.p - a.p) * t, a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t};
}

// Bilinear point of the quad at (s, t): s from left to right, t from bottom to top.
ClipVertex At(const ClipVertex c[4], float s, float t) {
  ClipVertex bottom = Mix(c[0], c[1], s), top = Mix(c[3], c[2], s);
  return Mix(bottom, top, t);
}

void EmitClipped(const CameraBasis& cam, const ClipVertex tri[3], MeshBuffer& out) {
  // Sutherland–Hodgman against z = near: a triangle becomes at most a quad.
  ClipVertex poly[4];
  int n = 0;
  for (int i = 0; i < 3; ++i) {
    const ClipVertex& a = tri[i];
    const ClipVertex& b = tri[(i + 1) % 3];
    bool aIn = a.p.z >= cam.nearClip, bIn = b.p.z >= cam.nearClip;
    if (aIn) poly[n++] = a;
    if (aIn != bIn) poly[n++] = Mix(a, b, (cam.nearClip - a.p.z) / (b.p.z - a.p.z));
  }
  if (n < 3) return;
  int first = -1;
  for (int i = 0; i < n; ++i) {
    Vector2 s = cam.Project(poly[i].p);
    int idx = out.Add(s.x, s.y, poly[i].u, poly[i].v);
    if (first < 0) first = idx;
  }
  for (int i = 1; i + 1 < n; ++i) out.Triangle(first, first + i, first + i + 1);
}

}  // namespace

namespace {

Vector2 ProjectClamped(const CameraBasis& cam, Vector3 p) {
  return cam.Project({p.x, p.y, std::max(p.z, cam.nearClip)});
}

// How far the texture drifts at the middle of the piece [t0, t1] of edge a→b.
float Drift(const CameraBasis& cam, Vector3 a, Vector3 b, float t0, float t1) {
  Vector3 p0 = a + (b - a) * t0, p1 = a + (b - a) * t1, pm = (p0 + p1) * 0.5f;
  Vector2 s0 = ProjectClamped(cam, p0), s1 = ProjectClamped(cam, p1), sm = ProjectClamped(cam, pm);
  return std::hypot(sm.x - (s0.x + s1.x) * 0.5f, sm.y - (s0.y + s1.y) * 0.5f);
}

// Splits every interval of t (n cells) evenly so that there are at least `want` cells.
int Refine(float* t, int n, int want, int maxCells) {
  if (want <= n) return n;
  int per = std::min((want + n - 1) / n, maxCells / n);
  if (per <= 1) return n;
  float old[WorldQuadMesher::kMaxCells + 1];
  std::copy(t, t + n + 1, old);
  int m = 0;
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < per; ++k) t[m++] = old[i] + (old[i + 1] - old[i]) * k / per;
  }
  t[m] = 1.0f;
  return m;
}

}  // namespace

int WorldQuadMesher::Spacing(const CameraBasis& cam, Vector3 a0, Vector3 a1, Vector3 b0, Vector3 b1, float* t) {
  auto fits = [&](float t0, float t1) {
    return Drift(cam, a0, a1, t0, t1) <= kTolerance && Drift(cam, b0, b1, t0, t1) <= kTolerance;
  };
  int n = 0;
  t[0] = 0;
  const float minStep = 1.0f / kMaxCells;
  while (t[n] < 1.0f) {
    float from = t[n], hi = 1.0f - from;
    float step = hi;
    if (n + 1 < kMaxCells && !fits(from, from + hi)) {
      float lo = minStep;
      for (int i = 0; i < 8; ++i) {
        float mid = (lo + hi) * 0.5f;
        if (fits(from, from + mid)) {
          lo = mid;
        } else {
          hi = mid;
        }
      }
      step = lo;
    }
    t[n + 1] = std::min(1.0f, from + step);
    if (1.0f - t[n + 1] < 1e-4f) t[n + 1] = 1.0f;
    ++n;
  }
  return n;
}

bool WorldQuadMesher::Build(const CameraBasis& cam, const Vector3 corners[4], const float uv[4][2], MeshBuffer& out) {
  ClipVertex full[4];
  for (int i = 0; i < 4; ++i) full[i] = {cam.ToView(corners[i]), uv[i][0], uv[i][1]};

  // Only the part of the quad inside the view is cut into cells: clip its outline (in
  // quad coordinates s, t) against the view's sides and keep the box around what is left.
  struct Point {
    Vector3 p;
    float s, t;
  };
  Point poly[12] = {{full[0].p, 0, 0}, {full[1].p, 1, 0}, {full[2].p, 1, 1}, {full[3].p, 0, 1}};
  int n = 4;
  const float margin = 4;
  const float ex = (cam.centerX + margin) / cam.focal, ey = (cam.centerY + margin) / cam.focal;
  auto inside = [&](int plane, Vector3 p) {
    switch (plane) {
      case 0: return p.z - cam.nearClip;
      case 1: return cam.farClip - p.z;
      case 2: return p.x + ex * p.z;
      case 3: return ex * p.z - p.x;
      case 4: return p.y + ey * p.z;
      default: return ey * p.z - p.y;
    }
  };
  for (int plane = 0; plane < 6 && n >= 3; ++plane) {
    Point next[12];
    int m = 0;
    for (int i = 0; i < n && m < 11; ++i) {
      const Point& a = poly[i];
      const Point& b = poly[(i + 1) % n];
      float da = inside(plane, a.p), db = inside(plane, b.p);
      if (da >= 0) next[m++] = a;
      if ((da >= 0) != (db >= 0)) {
        float k = da / (da - db);
        next[m++] = {a.p + (b.p - a.p) * k, a.s + (b.s - a.s) * k, a.t + (b.t - a.t) * k};
      }
    }
    std::copy(next, next + m, poly);
    n = m;
  }
  if (n < 3) return false;
  float s0 = 1, s1 = 0, t0 = 1, t1 = 0;
  for (int i = 0; i < n; ++i) {
    s0 = std::min(s0, poly[i].s);
    s1 = std::max(s1, poly[i].s);
    t0 = std::min(t0, poly[i].t);
    t1 = std::max(t1, poly[i].t);
  }
  s0 = Clamp(s0, 0.0f, 1.0f), s1 = Clamp(s1, 0.0f, 1.0f), t0 = Clamp(t0, 0.0f, 1.0f), t1 = Clamp(t1, 0.0f, 1.0f);
  // A quad facing the camera needs no cells: keep it whole, with whole texels at its
  // edges, which the software renderer can copy as a plain rectangle.
  float zMin = full[0].p.z, zMax = zMin;
  for (auto& v : full) {
    zMin = std::min(zMin, v.p.z);
    zMax = std::max(zMax, v.p.z);
  }
  if (zMin >= cam.nearClip && zMax - zMin <= zMin * 1e-4f) s0 = t0 = 0, s1 = t1 = 1;
  if (s1 <= s0 || t1 <= t0) return false;
  ClipVertex c[4] = {At(full, s0, t0), At(full, s1, t0), At(full, s1, t1), At(full, s0, t1)};
  int inFront = 0;
  for (auto& v : c) inFront += v.p.z >= cam.nearClip;

  float ts[kMaxCells + 1], tr[kMaxCells + 1];
  int cols = Spacing(cam, c[0].p, c[1].p, c[3].p, c[2].p, ts);
  int rows = Spacing(cam, c[0].p, c[3].p, c[1].p, c[2].p, tr);
  // A cell that is a trapezoid on screen bends its texture at the diagonal by about a
  // quarter of the difference of its opposite sides: more cells across make it smaller.
  auto sideDiff = [&](Vector3 a0, Vector3 a1, Vector3 b0, Vector3 b1) {
    // Cells crossing the near plane are cut anyway, and their clamped sizes mean nothing.
    if (std::min(std::min(a0.z, a1.z), std::min(b0.z, b1.z)) < cam.nearClip * 2) return 0.0f;
    Vector2 pa0 = ProjectClamped(cam, a0), pa1 = ProjectClamped(cam, a1);
    Vector2 pb0 = ProjectClamped(cam, b0), pb1 = ProjectClamped(cam, b1);
    return std::fabs(std::hypot(pa1.x - pa0.x, pa1.y - pa0.y) - std::hypot(pb1.x - pb0.x, pb1.y - pb0.y));
  };
  float rowBend = 0, colBend = 0;
  for (int r = 0; r < rows; ++r) {
    rowBend = std::max(rowBend, sideDiff(At(c, 0, tr[r]).p, At(c, 1, tr[r]).p, At(c, 0, tr[r + 1]).p,
                                         At(c, 1, tr[r + 1]).p));
  }
  for (int k = 0; k < cols; ++k) {
    colBend = std::max(colBend, sideDiff(At(c, ts[k], 0).p, At(c, ts[k], 1).p, At(c, ts[k + 1], 0).p,
                                         At(c, ts[k + 1], 1).p));
  }
  cols = Refine(ts, cols, static_cast<int>(std::ceil(rowBend * 0.25f / kTolerance)), kMaxCells);
  rows = Refine(tr, rows, static_cast<int>(std::ceil(colBend * 0.25f / kTolerance)), kMaxCells);

  if (inFront == 4) {
    // A flat quad wholly in front of the near plane: every grid point is too.
    int base = static_cast<int>(out.vertices.size());
    for (int r = 0; r <= rows; ++r) {
      for (int k = 0; k <= cols; ++k) {
        ClipVertex v = At(c, ts[k], tr[r]);
        Vector2 s = cam.Project(v.p);
        out.Add(s.x, s.y, v.u, v.v);
      }
    }
    for (int r = 0; r < rows; ++r) {
      for (int k = 0; k < cols; ++k) {
        int i0 = base + r * (cols + 1) + k, i1 = i0 + 1, i3 = i0 + cols + 1, i2 = i3 + 1;
        out.Triangle(i0, i1, i2);
        out.Triangle(i0, i2, i3);
      }
    }
    return true;
  }

  size_t before = out.indices.size();
  for (int r = 0; r < rows; ++r) {
    for (int k = 0; k < cols; ++k) {
      float s0 = ts[k], s1 = ts[k + 1], t0 = tr[r], t1 = tr[r + 1];
      ClipVertex q[4] = {At(c, s0, t0), At(c, s1, t0), At(c, s1, t1), At(c, s0, t1)};
      ClipVertex a[3] = {q[0], q[1], q[2]}, b[3] = {q[0], q[2], q[3]};
      EmitClipped(cam, a, out);
      EmitClipped(cam, b, out);
    }
  }
  return out.indices.size() > before;
}

}  // namespace engine
