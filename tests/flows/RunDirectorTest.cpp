// The game binary's headless autoplay: the song from the menu, played to its end, the
// given number of times, then the program finishes.
#include <gtest/gtest.h>

#include "FlowContent.h"
#include "GameHarness.h"
#include "app/RunDirector.h"
#include "platform/ads/ScriptedAdProvider.h"
#include "ui/UIManager.h"

namespace flows {
namespace {

using tovo::UIState;

int Count(const GameHarness& h, UIState s) {
  int n = 0;
  for (const auto& c : h.changes()) n += c.state == s ? 1 : 0;
  return n;
}

TEST(RunDirectorTest, PlaysTheSongFromTheMenuTwiceThenFinishes) {
  GameHarness h;
  h.Launch();
  h.ads()->autoOutcome = engine::RewardedOutcome::Completed;
  // A song behind an advert: the director watches the advert, then plays.
  tovo::RunDirector* director = h.InstallDirector(FlowContent::kThird, 2);
  ASSERT_TRUE(director);
  ASSERT_TRUE(h.RunUntil([director] { return director->finished(); }, 90.0)) << h.Describe();
  EXPECT_EQ(director->exitCode(), 0) << h.Describe();
  EXPECT_EQ(Count(h, UIState::GAMEOVER), 2);
  EXPECT_EQ(Count(h, UIState::LOADINGGAME), 2);
  EXPECT_TRUE(h.TimeOf(UIState::IDLE, UIState::INIT, 5.0)) << "back through the menu between the runs";
  EXPECT_TRUE(h.Logged("dead! True")) << "the driver plays the level to its end";
  EXPECT_EQ(h.ads()->rewardedShows, 1);
  EXPECT_EQ(h.Song(FlowContent::kThird)->unlockType, tovo::UnlockType::NONE);
  EXPECT_EQ(h.Song(FlowContent::kThird)->star, 3);
}

TEST(RunDirectorTest, FailsForASongItCannotStart) {
  struct Case {
    const char* song;
    const char* why;
  };
  for (const Case& c : {Case{"no-such-song", "not in the list"}, Case{FlowContent::kSecond, "costs coins"}}) {
    SCOPED_TRACE(c.why);
    GameHarness h;
    h.Launch();
    tovo::RunDirector* director = h.InstallDirector(c.song, 1);
    ASSERT_TRUE(director);
    ASSERT_TRUE(h.RunUntil([director] { return director->finished(); }, 3.0)) << h.Describe();
    EXPECT_EQ(director->exitCode(), 1);
    EXPECT_EQ(h.State(), UIState::IDLE);
  }
}

// `tovo --timing` alone times the start: to the menu state and to its first frame shown,
// then the program finishes.
TEST(RunDirectorTest, TimingAloneStopsAtTheFirstMenuFrame) {
  GameHarness h;
  h.Launch();
  tovo::AppOptions options;
  options.timing = true;
  testing::internal::CaptureStdout();
  tovo::RunDirector* director = h.InstallDirector(options);
  ASSERT_TRUE(director);
  const bool finished = h.RunUntil([director] { return director->finished(); }, 10.0);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(finished) << h.Describe();
  EXPECT_EQ(director->exitCode(), 0);
  EXPECT_EQ(h.State(), UIState::IDLE);
  const size_t idle = out.find("timing: start_to_idle_ms=");
  const size_t frame = out.find("timing: start_to_menu_frame_ms=");
  ASSERT_NE(idle, std::string::npos) << out;
  ASSERT_NE(frame, std::string::npos) << out;
  EXPECT_LT(idle, frame);
}

}  // namespace
}  // namespace flows
