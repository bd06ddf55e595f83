#include <cmath>

#include "GameplayFixture.h"
#include "gameplay/CameraFollower.h"

namespace gameplaytest {
namespace {

using tovo::CameraFollower;

TEST(SmoothDamp, ClosesOnItsTargetWithoutOvershootingIt) {
  float x = 0, v = 0;
  float last = 0;
  for (int i = 0; i < 120; ++i) {
    x = CameraFollower::SmoothDamp(x, 10, v, 0.3f, 1.0f / 60);
    EXPECT_LE(x, 10.0f + 1e-4f) << i;
    EXPECT_GE(x, last) << i;
    last = x;
  }
  EXPECT_NEAR(x, 10.0f, 0.01f);
  // No time passing moves nothing.
  EXPECT_EQ(CameraFollower::SmoothDamp(3, 10, v, 0.3f, 0), 3.0f);
}

class CameraTest : public GameplayFixture {};

TEST_F(CameraTest, TheCameraKeepsBehindTheBallAndTheRoadUnderTheCamera) {
  HandLevel(std::vector<int>(20, 2));
  GameCore::IsDebug = true;
  ArmHandLevel();
  Step();
  CameraFollower* f = g.follower;
  engine::Transform* cam = f->cam->transform();
  engine::Transform* road = f->road->transform();
  const float height = cam->position().y;
  const float behind = f->offsetZ;
  EXPECT_LT(behind, 0.0f);
  GameCore::TouchHandle({});
  RunFor(2.0);
  const float ballZ = player->transform()->position().z;
  EXPECT_GT(ballZ, 30.0f);
  // Close behind (it lags a moving ball a little), never higher or lower.
  EXPECT_NEAR(cam->position().z, ballZ + behind, 2.0f);
  EXPECT_EQ(cam->position().y, height);
  EXPECT_NEAR(road->position().z, cam->position().z - f->offsetZRoad, 1e-3f);
  EXPECT_NEAR(road->position().y, height - f->offsetYRoad, 1e-4f);

  // Armed again at the start, the camera is put straight back behind the ball.
  player->Die(false);
  ASSERT_TRUE(Replay(false));
  EXPECT_NEAR(cam->position().z, player->transform()->position().z + behind, 1e-3f);
}

}  // namespace
}  // namespace gameplaytest
