#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "gameplay/PhysicsHelper.h"
#include "gameplay/PlayerManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace {

using tovo::JumpData;
using tovo::PhysicsHelper;

struct HopCase {
  float h, p, t;
  float gravity, velocity;
};

class HopTable : public ::testing::TestWithParam<HopCase> {};

TEST_P(HopTable, GravityAndTakeOffSpeed) {
  const HopCase c = GetParam();
  const JumpData j = PhysicsHelper::CalculateJumpData(c.h, c.p, c.t);
  EXPECT_NEAR(j.gravity, c.gravity, 1e-3f * std::fabs(c.gravity));
  EXPECT_NEAR(j.initialVelocity.y, c.velocity, 1e-3f * c.velocity);
  EXPECT_EQ(j.initialVelocity.x, 0.0f);
  EXPECT_EQ(j.initialVelocity.z, 0.0f);
  // Whatever the hop, it peaks at h and comes down to p at t.
  const float r = std::sqrt((c.h - c.p) / c.h);
  const float toPeak = c.t / (1 + r);
  EXPECT_NEAR(PhysicsHelper::HeightAt(j, toPeak), c.h, 1e-3f * c.h);
  EXPECT_NEAR(PhysicsHelper::HeightAt(j, c.t), c.p, 1e-3f * c.h);
}

// Landing level with take-off: gravity −8h/t², take-off speed 4h/t.
INSTANTIATE_TEST_SUITE_P(Hops, HopTable,
                         ::testing::Values(HopCase{6, 0, 0.5f, -192, 48},     // the documented example
                                           HopCase{6.9f, 0, 0.575f, -166.96f, 48},
                                           HopCase{4.2f, 0, 0.2f, -840, 84},   // the densest hop
                                           HopCase{7.5f, 0, 1.0f, -60, 30},    // a long hop over a skipped beat
                                           HopCase{4, 3, 1.0f, -18, 12}));     // lands 3 up: the peak comes at t / 1.5

TEST(Hop, DocumentedExampleIsAtSixAfterAQuarterAndAtZeroAfterAHalfSecond) {
  const JumpData j = PhysicsHelper::CalculateJumpData(6, 0, 0.5f);
  EXPECT_NEAR(PhysicsHelper::HeightAt(j, 0.25f), 6.0f, 1e-4f);
  EXPECT_NEAR(PhysicsHelper::HeightAt(j, 0.5f), 0.0f, 1e-4f);
  EXPECT_LT(PhysicsHelper::HeightAt(j, 0.55f), 0.0f);  // past the hop's end it keeps falling
}

TEST(Hop, BallVersionCarriesTheLevelsHopLengthAndNeverANan) {
  engine::Engine engine;
  auto* ball = engine.scene().Create("Ball")->AddComponent<tovo::PlayerManager>();
  const JumpData j = ball->CalculateJumpData(6, 0, 0.5f);
  EXPECT_FLOAT_EQ(j.initialVelocity.y, 48);
  EXPECT_FLOAT_EQ(j.initialVelocity.z, 9);  // the base hop length, with no controller in the scene
  const JumpData flat = ball->CalculateJumpData(0, 0, 0.5f);
  EXPECT_EQ(flat.initialVelocity.y, 0.0f);
  EXPECT_TRUE(std::isfinite(flat.gravity));
  EXPECT_TRUE(std::isfinite(PhysicsHelper::HeightAt(flat, 0.3f)));
}

}  // namespace
