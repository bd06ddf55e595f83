#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/CameraView.h"
#include "platform/render/ScreenMesher.h"
#include "platform/render/WorldQuadMesher.h"

using namespace engine;

namespace {

const float kFullUv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};

CameraBasis RoadCamera() {
  CameraView v;
  v.position = {0, 7, -8.5f};
  v.eulerAngles = {24, 0, 0};
  return CameraBasis(v);
}

// The texture coordinate the triangles put under screen point p, or false if none covers it.
bool UvAt(const MeshBuffer& m, Vector2 p, float& u, float& v) {
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const MeshVertex& a = m.vertices[static_cast<size_t>(m.indices[i])];
    const MeshVertex& b = m.vertices[static_cast<size_t>(m.indices[i + 1])];
    const MeshVertex& c = m.vertices[static_cast<size_t>(m.indices[i + 2])];
    float d = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
    if (std::fabs(d) < 1e-9f) continue;
    float l1 = ((b.y - c.y) * (p.x - c.x) + (c.x - b.x) * (p.y - c.y)) / d;
    float l2 = ((c.y - a.y) * (p.x - c.x) + (a.x - c.x) * (p.y - c.y)) / d;
    float l3 = 1 - l1 - l2;
    if (l1 < -1e-4f || l2 < -1e-4f || l3 < -1e-4f) continue;
    u = l1 * a.u + l2 * b.u + l3 * c.u;
    v = l1 * a.v + l2 * b.v + l3 * c.v;
    return true;
  }
  return false;
}

TEST(WorldQuadMesher, QuadFacingTheCameraIsTwoTriangles) {
  CameraBasis cam(CameraView{});
  Vector3 q[4] = {{-1, -1, 10}, {1, -1, 10}, {1, 1, 10}, {-1, 1, 10}};
  MeshBuffer m;
  ASSERT_TRUE(WorldQuadMesher::Build(cam, q, kFullUv, m));
  EXPECT_EQ(m.triangleCount(), 2);
}

TEST(WorldQuadMesher, NothingBehindTheCameraOrOffScreen) {
  CameraBasis cam = RoadCamera();
  MeshBuffer m;
  Vector3 behind[4] = {{-1, 0, -20}, {1, 0, -20}, {1, 0, -18}, {-1, 0, -18}};
  EXPECT_FALSE(WorldQuadMesher::Build(cam, behind, kFullUv, m));
  Vector3 aside[4] = {{200, 0, 10}, {202, 0, 10}, {202, 0, 12}, {200, 0, 12}};
  EXPECT_FALSE(WorldQuadMesher::Build(cam, aside, kFullUv, m));
  EXPECT_TRUE(m.indices.empty());
}

TEST(WorldQuadMesher, FloorTileTextureFollowsThePerspective) {
  // A tile on the road: the world centre of the tile must show the texture's centre,
  // which affine mapping of one pair of triangles gets visibly wrong.
  CameraBasis cam = RoadCamera();
  for (float z : {2.0f, 9.0f, 27.0f}) {
    Vector3 q[4] = {{-1.2f, 0, z - 1.2f}, {1.2f, 0, z - 1.2f}, {1.2f, 0, z + 1.2f}, {-1.2f, 0, z + 1.2f}};
    MeshBuffer m;
    ASSERT_TRUE(WorldQuadMesher::Build(cam, q, kFullUv, m));
    for (Vector3 probe : {Vector3{0, 0, z}, Vector3{0.6f, 0, z + 0.6f}, Vector3{-0.9f, 0, z - 0.3f}}) {
      Vector2 s = cam.Project(cam.ToView(probe));
      float u = 0, v = 0;
      ASSERT_TRUE(UvAt(m, s, u, v)) << "z " << z;
      // The texel drawn there belongs to a world point that projects within a pixel.
      Vector3 shown{-1.2f + u * 2.4f, 0, z - 1.2f + (1 - v) * 2.4f};
      Vector2 at = cam.Project(cam.ToView(shown));
      EXPECT_LT(std::hypot(at.x - s.x, at.y - s.y), 1.0f) << "z " << z;
    }
  }
}

TEST(WorldQuadMesher, RoadReachingBehindTheCameraIsCutAtTheNearPlane) {
  CameraBasis cam = RoadCamera();
  Vector3 q[4] = {{-4, 0, -30}, {4, 0, -30}, {4, 0, 60}, {-4, 0, 60}};
  MeshBuffer m;
  ASSERT_TRUE(WorldQuadMesher::Build(cam, q, kFullUv, m));
  EXPECT_LE(m.triangleCount(), 2 * WorldQuadMesher::kMaxCells * WorldQuadMesher::kMaxCells);
  for (const auto& v : m.vertices) {
    ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
    EXPECT_LT(std::fabs(v.x), 1e6f);
    EXPECT_GE(v.v, -1e-4f);
    EXPECT_LE(v.v, 1 + 1e-4f);
  }
  // The part under and behind the camera is not drawn: no texture from its near end.
  float minV = 1;
  for (const auto& v : m.vertices) minV = std::min(minV, v.v);
  EXPECT_GT(1 - minV, 0.4f);  // the far part is there
  float maxV = 0;
  for (const auto& v : m.vertices) maxV = std::max(maxV, v.v);
  EXPECT_LT(maxV, 1 - 0.2f);  // the first 18 units (behind the camera) are cut
}

struct Box {
  float x0, y0, x1, y1, u0, v0, u1, v1;
};

Box Bounds(const MeshBuffer& m) {
  Box b{1e9f, 1e9f, -1e9f, -1e9f, 1e9f, 1e9f, -1e9f, -1e9f};
  for (const auto& v : m.vertices) {
    b.x0 = std::min(b.x0, v.x), b.y0 = std::min(b.y0, v.y), b.x1 = std::max(b.x1, v.x), b.y1 = std::max(b.y1, v.y);
    b.u0 = std::min(b.u0, v.u), b.v0 = std::min(b.v0, v.v), b.u1 = std::max(b.u1, v.u), b.v1 = std::max(b.v1, v.v);
  }
  return b;
}

ScreenSpriteShape Card(float w, float h) {
  ScreenSpriteShape s;
  s.x = 100;
  s.y = 200;
  s.w = w;
  s.h = h;
  s.regionWidth = s.regionHeight = 64;
  s.borderLeft = s.borderRight = s.borderTop = s.borderBottom = 16;
  return s;
}

TEST(ScreenMesher, NineSliceKeepsItsCornersWhateverTheSize) {
  for (auto [w, h] : {std::pair{400.0f, 120.0f}, std::pair{64.0f, 64.0f}, std::pair{900.0f, 300.0f}}) {
    MeshBuffer m;
    ScreenMesher::Build(Card(w, h), m);
    ASSERT_EQ(m.triangleCount(), 18);
    // The first patch is the top-left corner: 16 canvas pixels showing 16 texture pixels.
    const auto& v = m.vertices;
    EXPECT_FLOAT_EQ(v[0].x, 100);
    EXPECT_FLOAT_EQ(v[1].x - v[0].x, 16);
    EXPECT_FLOAT_EQ(v[3].y - v[0].y, 16);
    EXPECT_FLOAT_EQ(v[1].u - v[0].u, 0.25f);
    // The last patch is the bottom-right corner, just as big.
    const auto& last = m.vertices[m.vertices.size() - 4];
    EXPECT_FLOAT_EQ(100 + w - last.x, 16);
    EXPECT_FLOAT_EQ(200 + h - last.y, 16);
  }
}

TEST(ScreenMesher, BoxSmallerThanItsBordersShrinksThemEvenly) {
  MeshBuffer m;
  ScreenMesher::Build(Card(16, 24), m);
  Box b = Bounds(m);
  EXPECT_FLOAT_EQ(b.x1 - b.x0, 16);
  EXPECT_FLOAT_EQ(b.y1 - b.y0, 24);
  EXPECT_FLOAT_EQ(m.vertices[1].x - m.vertices[0].x, 8);  // both borders halved, so corners stay round
  EXPECT_FLOAT_EQ(m.vertices[3].y - m.vertices[0].y, 8);
}

TEST(ScreenMesher, LinearFillsCutTheBoxAndTheTextureAlike) {
  ScreenSpriteShape s;
  s.x = 0, s.y = 0, s.w = 200, s.h = 100;
  s.fill = FillMethod::Horizontal;
  s.fillAmount = 0.25f;
  MeshBuffer m;
  ScreenMesher::Build(s, m);
  Box b = Bounds(m);
  EXPECT_FLOAT_EQ(b.x1, 50);
  EXPECT_FLOAT_EQ(b.u1, 0.25f);

  s.fill = FillMethod::Vertical;  // from the bottom up
  s.fillAmount = 0.3f;
  m.Clear();
  ScreenMesher::Build(s, m);
  b = Bounds(m);
  EXPECT_FLOAT_EQ(b.y0, 70);
  EXPECT_FLOAT_EQ(b.y1, 100);
  EXPECT_NEAR(b.v0, 0.7f, 1e-6f);

  s.fillAmount = 0;
  m.Clear();
  ScreenMesher::Build(s, m);
  EXPECT_TRUE(m.indices.empty());
}

TEST(ScreenMesher, RadialFillStartsAtTheTopAndRunsClockwise) {
  ScreenSpriteShape s;
  s.x = 0, s.y = 0, s.w = 100, s.h = 100;
  s.fill = FillMethod::Radial360;
  s.fillAmount = 0.25f;
  MeshBuffer m;
  ScreenMesher::Build(s, m);
  ASSERT_GT(m.triangleCount(), 0);
  // A quarter covers the top-right quadrant only.
  Box b = Bounds(m);
  EXPECT_NEAR(b.x0, 50, 1e-3f);
  EXPECT_NEAR(b.x1, 100, 1e-3f);
  EXPECT_NEAR(b.y0, 0, 1e-3f);
  EXPECT_NEAR(b.y1, 50, 1e-3f);
  // Three quarters reach the left edge but leave the top-left quadrant open.
  s.fillAmount = 0.75f;
  m.Clear();
  ScreenMesher::Build(s, m);
  float area = 0;
  for (size_t i = 0; i < m.indices.size(); i += 3) {
    const auto& a = m.vertices[static_cast<size_t>(m.indices[i])];
    const auto& p = m.vertices[static_cast<size_t>(m.indices[i + 1])];
    const auto& c = m.vertices[static_cast<size_t>(m.indices[i + 2])];
    area += std::fabs((p.x - a.x) * (c.y - a.y) - (c.x - a.x) * (p.y - a.y)) * 0.5f;
  }
  EXPECT_NEAR(area, 7500, 1);
}

TEST(ScreenMesher, RotationTurnsAboutThePivotClockwise) {
  ScreenSpriteShape s;
  s.x = 0, s.y = 0, s.w = 100, s.h = 20;
  s.rotationDeg = 90;
  s.pivot = {0, 0};
  MeshBuffer m;
  ScreenMesher::Build(s, m);
  // The top-right corner (100, 0) turns clockwise on a y-down screen to (0, 100).
  EXPECT_NEAR(m.vertices[1].x, 0, 1e-3f);
  EXPECT_NEAR(m.vertices[1].y, 100, 1e-3f);
}

}  // namespace
