#include <cmath>
#include <vector>

#include "GameplayFixture.h"
#include "gameplay/LandingProbe.h"
#include "gameplay/MusicFollow.h"
#include "gameplay/SpectrumHelper.h"

namespace gameplaytest {
namespace {

using tovo::MusicFollow;
using tovo::PlayerState;

struct FollowCase {
  const char* what;
  bool known;
  double error;  // heard - clock
  double step, dt;
  double nudge;
};

class FollowTable : public ::testing::TestWithParam<FollowCase> {};

TEST_P(FollowTable, NudgesTheClockTowardTheMusic) {
  const FollowCase& c = GetParam();
  MusicFollow f;
  const double clock = 10.0;
  EXPECT_NEAR(f.Follow(c.known, clock + c.error, clock, c.step, c.dt), c.nudge, 1e-9) << c.what;
}

const double kFrame = 1.0 / 60;

INSTANTIATE_TEST_SUITE_P(
    Rules, FollowTable,
    ::testing::Values(FollowCase{"unknown music", false, 0.05, kFrame, kFrame, 0.0},
                      FollowCase{"inside the dead band", true, 0.0004, kFrame, kFrame, 0.0},
                      FollowCase{"music ahead: a share", true, 0.006, kFrame, kFrame, 0.006 * kFrame / 0.06},
                      FollowCase{"music behind: a share", true, -0.006, kFrame, kFrame, -0.006 * kFrame / 0.06},
                      FollowCase{"a long frame takes it all", true, 0.01, 0.1, 0.1, 0.01},
                      FollowCase{"far ahead: snap", true, 0.4, kFrame, kFrame, 0.4},
                      FollowCase{"far behind: stand still, never back", true, -0.4, kFrame, kFrame, -kFrame}),
    [](const auto& info) { return std::string("Case") + std::to_string(info.index); });

TEST(MusicFollowTest, MusicThatStopsMovingIsLetGoUntilItMovesAgain) {
  MusicFollow f;
  double clock = 0;
  for (int i = 0; i < 30; ++i) {  // half a second of a stuck device
    clock += kFrame;
    clock += f.Follow(true, 1.0, clock, kFrame, kFrame);
  }
  EXPECT_FALSE(f.following);
  EXPECT_GT(clock, 0.3);  // the ball went on once the music was let go
  EXPECT_NE(f.Follow(true, 1.2, clock, kFrame, kFrame), 0.0);
  EXPECT_TRUE(f.following);
}

// A run on a device whose clock is not the game's: the null device mixing 2 % more or
// fewer frames than the frames' time, deterministically.
class DriftTest : public GameplayFixture, public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override {
    device.SetSpeed(GetParam());
    GameplayFixture::SetUp();
    probe = engine.scene().Create("Probe")->AddComponent<tovo::LandingProbe>();
    probe->player = player;
  }

  // A 30-second song with a beat every half second, played to its end.
  tovo::LandingProbe::Sync Play(bool follow) {
    player->followMusic = follow;
    HandLevel(std::vector<int>(61, 2), 0.5f);
    SetClip(40);
    ArmHandLevel();
    Step(20);
    GameCore::TouchHandle({});
    RunUntil([&] { return player->state != PlayerState::RUN; }, 60);
    EXPECT_EQ(player->currentIndex, 60);  // the last tile ends the level
    return probe->Summarize();
  }

  tovo::LandingProbe* probe = nullptr;
};

TEST_P(DriftTest, HopsLandOnTheMusicAsTheDevicePlaysIt) {
  const auto sync = Play(true);
  EXPECT_GE(sync.count, 55);
  EXPECT_LT(sync.maxMs, 2.0);
  EXPECT_LT(sync.meanMs, 1.5);
}

INSTANTIATE_TEST_SUITE_P(Speeds, DriftTest, ::testing::Values(0.98, 1.0, 1.02),
                         [](const auto& info) { return info.index == 0 ? "Slow" : info.index == 1 ? "Even" : "Fast"; });

// What the music clock is for: the same runs timed by frames alone.
using FrameClockTest = DriftTest;

TEST_P(FrameClockTest, OnFrameTimeAloneTheHopsDriftWithTheDevice) {
  const auto sync = Play(false);
  EXPECT_GT(sync.maxMs, 300.0);  // 2 % of half a minute
}

INSTANTIATE_TEST_SUITE_P(Speeds, FrameClockTest, ::testing::Values(0.98, 1.02),
                         [](const auto& info) { return info.index == 0 ? "Slow" : "Fast"; });

}  // namespace
}  // namespace gameplaytest
