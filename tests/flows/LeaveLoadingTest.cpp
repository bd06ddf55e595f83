// A song whose download crawls or that the player no longer wants to wait for: the
// loading panel always lets the player go back to the menu, and nothing of the download
// is kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "FlowContent.h"
#include "GameHarness.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "ui/UILoading.h"
#include "ui/UIMainMenu.h"
#include "ui/UIManager.h"

namespace flows {
namespace {

using tovo::UIManager;
using tovo::UIState;

// The first song comes from a body of no length, 100 bytes every 100 ms (1 KB/s).
void ServeCrawlingSong(GameHarness& h) {
  tovo::GameData catalog = FlowContent::Catalog(h.BaseUrl());
  for (auto& s : catalog.tracks) {
    if (s->code == FlowContent::kFirst) s->urlAudio = h.server().url("/endless");
  }
  h.ServeCatalog(catalog);
  h.server().SetEndlessChunk(100, 100);
}

// What the data folder holds besides the preference store.
std::set<std::string> FilesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    // The preference store's own files come and go with its journal.
    const std::string name = e.path().lexically_relative(folder).string();
    if (e.is_regular_file() && name.rfind("prefs", 0) != 0) names.insert(name);
  }
  return names;
}

// The profile without the mark of the song the menu plays, which follows the selection.
std::string Progress(tovo::UserData user) {
  for (auto& song : user.songList) {
    if (song) song->isMusicBackground = false;
  }
  return user.ToJson();
}

bool CancelShown() {
  const tovo::UILoading* l = UIManager::instance ? UIManager::instance->uiLoading : nullptr;
  return l && l->IsCancelShown();
}

TEST(LeaveLoadingTest, ACrawlingDownloadEndsAsAStall) {
  GameHarness h;
  ServeCrawlingSong(h);
  h.Launch();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0)) << h.Describe();
  h.ClaimDailyReward();
  ASSERT_TRUE(h.TapPlay(FlowContent::kFirst)) << h.Describe();
  const double start = h.Now();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 20.0)) << h.Describe();
  EXPECT_GE(h.Now() - start, 15.0) << "bytes did come: not the stall of a silent server";
  EXPECT_TRUE(h.Logged("Loading Game error: NoInternet")) << h.Describe();
  EXPECT_EQ(h.Toast(), "An error occurred. Please try again!");
  EXPECT_EQ(h.LoadingContent(), "Failed...");
  EXPECT_EQ(h.LoadingSub(), "Please try again.");
  EXPECT_FALSE(CancelShown());
}

TEST(LeaveLoadingTest, CancelAndTheBackKeyLeaveTheDownloadAndKeepNothing) {
  struct Case {
    const char* name;
    bool backKey;
  };
  const Case cases[] = {{"Cancel button", false}, {"back key", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameHarness h;
    ServeCrawlingSong(h);
    h.Launch();
    ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0)) << h.Describe();
    h.ClaimDailyReward();
    h.RunFor(1.0);
    tovo::UserData before = h.Stored();
    const std::set<std::string> files = FilesIn(h.folder());

    ASSERT_TRUE(h.TapPlay(FlowContent::kFirst)) << h.Describe();
    EXPECT_FALSE(CancelShown()) << "nothing to cancel before the download starts";
    ASSERT_TRUE(h.RunUntil([] { return CancelShown(); }, 2.0)) << h.Describe();
    h.RunFor(3.0);
    ASSERT_EQ(h.State(), UIState::LOADINGGAME);
    const double asked = h.Now();
    if (c.backKey) {
      h.PressKey(engine::Key::Escape);
    } else {
      ASSERT_TRUE(h.Tap(GameHarness::FindButton(UIManager::instance->uiLoading->gameObject(), "CancelButton")));
    }
    ASSERT_TRUE(h.RunUntil([&h] { return h.State() == UIState::IDLE && !h.LoadingVisible(); }, 1.0)) << h.Describe();
    EXPECT_LE(h.Now() - asked, 1.0);
    EXPECT_TRUE(h.Logged("Download cancelled")) << h.Describe();
    EXPECT_FALSE(h.Logged("Loading Game error: NoInternet"));
    EXPECT_TRUE(h.scene().mainMenu->gameObject()->activeInHierarchy());
    h.RunFor(2.0);
    EXPECT_EQ(FilesIn(h.folder()), files) << "no part of the song is kept";
    EXPECT_EQ(Progress(h.Stored()), Progress(before)) << "the profile is as it was";
    EXPECT_EQ(h.server().requestCount("/endless"), 1) << "the transfer is not tried again";
  }
}

}  // namespace
}  // namespace flows
