/*
 * Steps an engine on a VirtualClock with a fixed frame length and compares the clock's smoothed,
 * real and scaled times after each batch of frames. No test waits in real time, so a stall or a
 * changed time scale gives the same figures on every run. The last test checks seeded integer
 * ranges from Random.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"

using namespace engine;

namespace {

TEST(TimeTest, SteadyFramesGiveExactlyTheFrameTime) {
  Engine engine(std::make_unique<VirtualClock>(1.0 / 60.0));
  engine.RunFrames(2);
  for (int i = 0; i < 600; ++i) {
    engine.Tick();
    ASSERT_NEAR(engine.time().smoothDelta, engine.time().unscaledDelta, 1e-12);
    ASSERT_NEAR(engine.time().smoothDelta, 1.0 / 60.0, 1e-9);
  }
  EXPECT_EQ(Time::frameCount(), 602);
}

TEST(TimeTest, SmoothedTimePaysBackAStallWithinAFewFrames) {
  auto clock = std::make_unique<VirtualClock>(1.0 / 60.0);
  VirtualClock* c = clock.get();
  Engine engine(std::move(clock));
  // Run some steady frames first, so the stall below is the only thing that can part the smoothed
  // sum from the real one.
  engine.RunFrames(30);
  double realSum = 0, smoothSum = 0;
  c->Stall(0.2);  // one long frame
  int framesToCatchUp = -1;
  for (int i = 0; i < 60; ++i) {
    engine.Tick();
    realSum += engine.time().unscaledDelta;
    smoothSum += engine.time().smoothDelta;
    EXPECT_LE(engine.time().smoothDelta, 0.2);
    if (framesToCatchUp < 0 && std::abs(realSum - smoothSum) < 1e-4) framesToCatchUp = i + 1;
  }
  EXPECT_GT(framesToCatchUp, 1) << "the stall is spread over several frames";
  EXPECT_LT(framesToCatchUp, 30);
  EXPECT_NEAR(realSum, smoothSum, 1e-9) << "no time is lost or made up";
}

TEST(TimeTest, TimeScaleScalesGameTimeButNotRealTime) {
  Engine engine(std::make_unique<VirtualClock>(0.1));
  engine.Tick();
  Time::SetTimeScale(0.5f);
  // The first Tick adds no time, so ten frames of 0.1 s give 1.0 s real and 10 * 0.1 * 0.5 = 0.5 s
  // scaled.
  engine.RunFrames(10);
  EXPECT_NEAR(Time::unscaledTime(), 1.0, 1e-6);
  EXPECT_NEAR(Time::time(), 0.5, 1e-6);
}

TEST(RandomTest, InclusiveRangesHitBothEndsAndSeedsRepeat) {
  Random::InitState(42);
  bool low = false, high = false;
  for (int i = 0; i < 2000; ++i) {
    int v = Random::RangeInclusive(-1, 1);
    ASSERT_GE(v, -1);
    ASSERT_LE(v, 1);
    low |= v == -1;
    high |= v == 1;
  }
  EXPECT_TRUE(low && high);
  Random::InitState(7);
  int a = Random::RangeInclusive(0, 1000000);
  Random::InitState(7);
  EXPECT_EQ(Random::RangeInclusive(0, 1000000), a);
  EXPECT_EQ(Random::RangeInclusive(5, 5), 5);
  // A reversed range gives its first argument.
  EXPECT_EQ(Random::RangeInclusive(5, 4), 5);
}

}  // namespace
