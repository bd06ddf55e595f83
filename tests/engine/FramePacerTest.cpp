/*
 * Feeds runs of equal frame times to the pacer and checks the extra wait it asks for. The pacer
 * keeps its judgement across calls: a full run of kFrames decides whether presenting already waits
 * for the display. Only when it does not is the rest of the target frame time returned as a wait.
 */
#include <gtest/gtest.h>

#include "platform/engine/FramePacer.h"

namespace {

using engine::FramePacer;

// The wait the pacer asks for after a run of equal frames.
double WaitAfter(FramePacer& pacer, int frames, double seconds, int target = 60) {
  double wait = 0.0;
  for (int i = 0; i < frames; ++i) wait = pacer.AfterFrame(seconds, target);
  return wait;
}

TEST(FramePacerTest, WaitsOnlyWherePresentingDoesNotWaitForTheDisplay) {
  // With a 60 fps target the budget is 16.67 ms, so a 2 ms frame waits 14.67 ms. At 144 Hz a 6.94
  // ms frame is also under budget, but it matches the refresh interval and gets no wait.
  const struct {
    const char* name;
    double refreshHz, frameSeconds;
    int target;
    double wait;
  } cases[] = {
      {"no vsync on a 60 Hz display", 60.0, 0.002, 60, 1.0 / 60 - 0.002},
      {"no vsync, refresh rate unknown", 0.0, 0.001, 60, 1.0 / 60 - 0.001},
      {"vsync at 60 Hz", 60.0, 1.0 / 60, 60, 0.0},
      {"vsync at 144 Hz keeps its pace", 144.0, 1.0 / 144, 60, 0.0},
      {"a slow frame is never held back", 60.0, 0.004, 30, 1.0 / 30 - 0.004},
      {"no target frame rate", 60.0, 0.002, 0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FramePacer pacer(c.refreshHz);
    EXPECT_NEAR(WaitAfter(pacer, FramePacer::kFrames, c.frameSeconds, c.target), c.wait, 1e-9);
  }
}

TEST(FramePacerTest, FollowsPresentingAsItStartsAndStopsWaitingForTheDisplay) {
  FramePacer pacer(60.0);
  EXPECT_EQ(WaitAfter(pacer, FramePacer::kFrames - 1, 0.001), 0.0) << "too few frames to judge yet";
  EXPECT_GT(WaitAfter(pacer, 1, 0.001), 0.0);
  EXPECT_TRUE(pacer.unpaced());
  // A few slow frames (a level loading) change nothing; vsync taking over does.
  EXPECT_EQ(WaitAfter(pacer, 5, 0.05), 0.0);
  EXPECT_TRUE(pacer.unpaced());
  EXPECT_NEAR(WaitAfter(pacer, 1, 0.001), 1.0 / 60 - 0.001, 1e-9);
  EXPECT_EQ(WaitAfter(pacer, FramePacer::kFrames, 1.0 / 60), 0.0);
  EXPECT_FALSE(pacer.unpaced());
}

}  // namespace
