// A song that cannot be loaded: the game goes back to the menu with a toast, and the
// loading panel says so for a second before it slides away.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "FlowContent.h"
#include "GameHarness.h"
#include "platform/engine/GameObject.h"
#include "platform/net/HttpRequest.h"
#include "ui/UIMainMenu.h"
#include "ui/UIManager.h"

namespace flows {
namespace {

using tovo::UIManager;
using tovo::UIState;

enum class Fault { ServerGone, Stalls, Undecodable, Offline };

struct FailureCase {
  const char* name;
  Fault fault;
  const char* status;    // as the log names it
  double after, within;  // game seconds from tapping play to the menu
};

void ExpectBackInTheMenu(const FailureCase& c) {
  GameHarness h;
  if (c.fault == Fault::Stalls) {
    tovo::GameData catalog = FlowContent::Catalog(h.BaseUrl());
    for (auto& s : catalog.tracks) {
      if (s->code == FlowContent::kFirst) s->urlAudio = h.server().url("/stall");
    }
    h.ServeCatalog(catalog);
  }
  if (c.fault == Fault::Undecodable) {
    h.server().SetFile(FlowContent::AudioPath(FlowContent::kFirst), testsupport::LoopbackServer::PatternBytes(40000));
  }
  h.Launch();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0)) << h.Describe();
  switch (c.fault) {
    case Fault::ServerGone:
      h.server().stop();
      break;
    case Fault::Stalls:
      // Not a byte comes: nothing is awaited that pacing could help.
      h.SetPacing(false);
      break;
    case Fault::Offline:
      h.SetOffline(true);
      break;
    case Fault::Undecodable:
      break;
  }

  ASSERT_TRUE(h.TapPlay(FlowContent::kFirst)) << h.Describe();
  ASSERT_EQ(h.State(), UIState::LOADINGGAME);
  const double start = h.Now();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, c.within)) << h.Describe();
  EXPECT_TRUE(h.TimeOf(UIState::IDLE, UIState::LOADINGGAME));
  EXPECT_TRUE(h.Logged(std::string("Loading Game error: ") + c.status)) << h.Describe();
  const auto& toasts = h.toasts();
  EXPECT_NE(std::find(toasts.begin(), toasts.end(), "An error occurred. Please try again!"), toasts.end());
  EXPECT_EQ(h.Toast(), "An error occurred. Please try again!");

  // The failure texts stay up for a second over the menu, then the panel slides away.
  EXPECT_EQ(h.LoadingContent(), "Failed...");
  EXPECT_EQ(h.LoadingSub(), "Please try again.");
  EXPECT_TRUE(h.LoadingVisible());
  EXPECT_TRUE(h.scene().mainMenu->gameObject()->activeInHierarchy()) << "the menu is shown at once underneath";
  h.RunFor(0.9);
  EXPECT_TRUE(h.LoadingVisible());
  EXPECT_EQ(h.LoadingContent(), "Failed...");
  h.RunFor(0.9);
  EXPECT_FALSE(h.LoadingVisible());
  EXPECT_EQ(UIManager::CurrentSong(), h.Song(FlowContent::kFirst)) << "the song stays selected";
  EXPECT_EQ(h.State(), UIState::IDLE);
  EXPECT_GE(*h.TimeOf(UIState::IDLE, UIState::LOADINGGAME) - start, c.after);
  if (c.fault == Fault::Undecodable) {
    EXPECT_FALSE(std::filesystem::exists(h.folder() / (std::string(FlowContent::kFirst) + ".mp3")))
        << "a cached file that does not open is deleted, so the next try downloads afresh";
  }
}

TEST(LoadingFailureTest, BackToTheMenuWithTheToastAndTheFailureTexts) {
  const FailureCase cases[] = {
      // Refused twice, a second apart.
      {"ServerGone", Fault::ServerGone, "UrlNotExit", 1.4, 3.0},
      // The stall watch gives up about five seconds after the last progress.
      {"Stalls", Fault::Stalls, "NoInternet", 5.0, 6.5},
      // Downloaded and cached, then it does not open.
      {"Undecodable", Fault::Undecodable, "UnknowError", 1.4, 3.0},
      // The loader's second attempt, a second after the first.
      {"Offline", Fault::Offline, "NoInternet", 1.4, 3.0},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectBackInTheMenu(c);
  }
}

// The loader's first attempt times out, its second one downloads but does not open: this
// try fails, and the next one plays the cached file. The game's clock runs only between
// network events, so a slow machine cannot turn the download into a stall.
TEST(LoadingFailureTest, DownloadOnTheSecondAttemptFailsThisTryAndPlaysTheNext) {
  GameHarness h;
  tovo::GameData catalog = FlowContent::Catalog(h.BaseUrl());
  for (auto& s : catalog.tracks) {
    if (s->code == FlowContent::kFirst) s->urlAudio = h.server().url("/flaky.wav");
  }
  h.ServeCatalog(catalog);
  h.server().SetRedirect("/flaky.wav", h.server().url("/stall"));
  h.Launch();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0));
  h.ClaimDailyReward();

  // Nothing is awaited while the first attempt hangs, so frames are not held to real time.
  h.SetPacing(false);
  const std::string attempt = "check file '" + std::string(FlowContent::kFirst) + ".mp3' has been downloaded???";
  ASSERT_TRUE(h.TapPlay(FlowContent::kFirst));
  ASSERT_TRUE(h.RunUntil([&] { return h.LogCount(attempt) == 1; }, 2.0)) << h.Describe();
  ASSERT_TRUE(h.AwaitWithoutFrames([&] { return h.server().requestCount("/stall") == 1; })) << h.Describe();
  h.server().SetFile("/flaky.wav", FlowContent::Audio(), "audio/wav");
  ASSERT_TRUE(h.RunUntil([&] { return h.Logged("Try again!!!"); }, 5.0)) << h.Describe();
  ASSERT_TRUE(h.RunUntil([&] { return h.LogCount(attempt) == 2; }, 2.0)) << h.Describe();
  // The second download runs while the game's clock stands still.
  ASSERT_TRUE(h.AwaitWithoutFrames([] { return engine::HttpRequest::PendingCount() == 0; })) << h.Describe();
  EXPECT_EQ(h.server().requestCount("/flaky.wav"), 2);
  h.SetPacing(true);
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 3.0)) << h.Describe();
  EXPECT_TRUE(h.Logged("Loading Game error: PasserError")) << h.Describe();
  EXPECT_EQ(h.Toast(), "An error occurred. Please try again!");
  EXPECT_TRUE(std::filesystem::exists(h.folder() / (std::string(FlowContent::kFirst) + ".mp3")));

  ASSERT_TRUE(h.PlaySong(FlowContent::kFirst)) << "the cached file plays" << h.Describe();
}

}  // namespace
}  // namespace flows
