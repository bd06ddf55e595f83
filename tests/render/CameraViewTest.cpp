/*
 * Checks the mapping between world and screen points in CameraView, and how Camera components pick
 * the main camera and follow their transforms. Screen points carry the depth along the view axis
 * in z, which lets ScreenToWorldPoint invert WorldToScreenPoint. The expected numbers rely on the
 * default view of 720 by 1280 pixels with a 60° vertical angle.
 */
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/CameraView.h"

using namespace engine;

namespace {

void ExpectNear(Vector3 a, Vector3 b, float tol = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// One case: where the camera stands, its angles in degrees, and a world point that must lie in
// front of it.
struct RoundTrip {
  Vector3 position, euler, world;
};

class CameraRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(CameraRoundTrip, ScreenPointAtItsDepthGivesTheWorldPointBack) {
  CameraView v;
  v.position = GetParam().position;
  v.eulerAngles = GetParam().euler;
  Vector3 s = v.WorldToScreenPoint(GetParam().world);
  // A point at or behind the camera has no usable projection, so a badly chosen case stops here.
  ASSERT_GT(s.z, 0);
  ExpectNear(v.ScreenToWorldPoint(s), GetParam().world);
}

INSTANTIATE_TEST_SUITE_P(Cameras, CameraRoundTrip,
                         ::testing::Values(RoundTrip{{0, 0, 0}, {0, 0, 0}, {1, 2, 10}},
                                           RoundTrip{{0, 7, -8.5f}, {24, 0, 0}, {2.75f, 0, 18}},
                                           RoundTrip{{3, 5, -2}, {30, -20, 0}, {-2.75f, 0.5f, 40}},
                                           RoundTrip{{0, 2, 0}, {10, 45, 5}, {6, -1, 9}},
                                           RoundTrip{{0, 0, 0}, {0, 180, 0}, {0, 0, -5}}));

TEST(CameraView, ScreenIsYDownWithTheCentreOnTheViewAxis) {
  CameraView v;
  v.position = {0, 7, -8};
  v.eulerAngles = {24, 0, 0};
  Vector3 ahead = v.position + v.forward() * 12;
  // Twelve units straight ahead lands on the screen centre, 720 / 2 and 1280 / 2, with its depth
  // kept in z.
  ExpectNear(v.WorldToScreenPoint(ahead), {360, 640, 12});
  Vector3 above = ahead + v.up() * 1.0f, right = ahead + v.right() * 1.0f;
  EXPECT_LT(v.WorldToScreenPoint(above).y, 640);
  EXPECT_GT(v.WorldToScreenPoint(right).x, 360);
  // A 60° vertical view: at depth 1 the top edge is tan(30°) above the axis.
  Vector3 top = v.ScreenToWorldPoint({360, 0, 1});
  ExpectNear(top, v.position + v.forward() + v.up() * std::tan(30 * kDeg2Rad));
}

TEST(CameraView, FingerAtDepth12GivesSidewaysWorldX) {
  // The steering reads world x of the finger at depth 12 from a camera that looks straight ahead.
  CameraView v;
  v.position = {1.5f, 6, -10};
  // 12 · tan(30°) is about 6.93 units of half height; times 720 / 1280 it gives about 3.90 units
  // of half width, so the right edge lies near x = 5.40.
  float halfWidth = 12 * std::tan(30 * kDeg2Rad) * 720.0f / 1280.0f;
  EXPECT_NEAR(v.ScreenToWorldPoint({720, 640, 12}).x, 1.5f + halfWidth, 1e-3f);
  // The row differs from the check above on purpose: with an unrotated camera, world x does not
  // depend on screen y.
  EXPECT_NEAR(v.ScreenToWorldPoint({0, 300, 12}).x, 1.5f - halfWidth, 1e-3f);
  EXPECT_NEAR(v.ScreenToWorldPoint({360, 100, 12}).x, 1.5f, 1e-4f);
}

TEST(Camera, MainIsTheActiveCameraWithTheHighestDepth) {
  Engine engine;
  GameObject* a = engine.scene().Create("a");
  GameObject* b = engine.scene().Create("b");
  Camera* ca = a->AddComponent<Camera>();
  Camera* cb = b->AddComponent<Camera>();
  ca->depth = 1;
  cb->depth = 5;
  EXPECT_EQ(Camera::main(), cb);
  b->SetActive(false);
  EXPECT_EQ(Camera::main(), ca);
  ca->SetEnabled(false);
  // Neither camera qualifies now: one sits on an inactive object and the other is disabled, and
  // the result is null.
  EXPECT_EQ(Camera::main(), nullptr);
  b->SetActive(true);
  EXPECT_EQ(Camera::main(), cb);
  engine.scene().DestroyImmediate(b);
  // The other camera is still disabled, so destroying this one leaves no main camera.
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST(Camera, FollowsItsTransform) {
  Engine engine;
  GameObject* rig = engine.scene().Create("rig");
  GameObject* go = engine.scene().Create("cam", rig);
  go->transform()->SetLocalPosition({0, 7, -8});
  go->transform()->SetLocalEulerAngles({24, 0, 0});
  // Moving the parent after placing the camera must still reach the view: (0, 7, -8) + (2, 0, 30)
  // gives (2, 7, 22).
  rig->transform()->SetLocalPosition({2, 0, 30});
  Camera* cam = go->AddComponent<Camera>();
  ExpectNear(cam->view().position, {2, 7, 22});
  Vector3 p{2.75f, 0, 40};
  ExpectNear(cam->ScreenToWorldPoint(cam->WorldToScreenPoint(p)), p);
}

}  // namespace
