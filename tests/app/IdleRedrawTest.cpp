#include "app/IdleRedraw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tovo::IdleRedraw;

// Frames of 1/60 s; returns which of them were drawn.
std::vector<int> DrawnFrames(int frames, const std::vector<std::pair<int, int>>& movingSpans) {
  IdleRedraw idle;
  std::vector<int> drawn;
  for (int f = 0; f < frames; ++f) {
    bool moving = false;
    for (auto [from, to] : movingSpans) moving = moving || (f >= from && f < to);
    if (idle.ShouldDraw(f / 60.0, moving)) drawn.push_back(f);
  }
  return drawn;
}

TEST(IdleRedrawTest, StillScreensAreDrawnAFewTimesASecondMovingOnesEveryFrame) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> moving;  // frames in which something moves
    int drawnInTwoSeconds;
  };
  const Case cases[] = {
      // 10 a second, the first frame included.
      {"still", {}, 20},
      {"moving all along", {{0, 120}}, 120},
      // One touch at frame 60: 0.6 s of full rate after it, a few frames a second around.
      {"one touch", {{60, 61}}, 10 + 36 + 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int> drawn = DrawnFrames(120, c.moving);
    EXPECT_NEAR(static_cast<int>(drawn.size()), c.drawnInTwoSeconds, 1);
    for (size_t i = 1; i < drawn.size(); ++i) {
      EXPECT_LE(drawn[i] - drawn[i - 1], 6) << "a still screen still shows a change within a tenth of a second";
    }
  }
}

TEST(IdleRedrawTest, AChangeIsDrawnInTheFrameItHappens) {
  IdleRedraw idle;
  ASSERT_TRUE(idle.ShouldDraw(0.0, false));
  EXPECT_FALSE(idle.ShouldDraw(1 / 60.0, false));
  EXPECT_TRUE(idle.ShouldDraw(2 / 60.0, true)) << "not held back to the low rate";
}

}  // namespace
