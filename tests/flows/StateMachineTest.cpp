// The screen state machine as the whole game runs it: one-second transitions, saving on
// every arrival in the menu, the score across restart and continue, the "INIT" key with
// the rate prompt's chances, and the back key.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "FlowContent.h"
#include "GameHarness.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/store/PlayerPrefs.h"
#include "ui/UIBase.h"
#include "ui/UIMainMenu.h"
#include "ui/UIManager.h"
#include "ui/UIRateUs.h"
#include "ui/UISongView.h"

namespace flows {
namespace {

using tovo::UIManager;
using tovo::UIRateUs;
using tovo::UIState;

constexpr double kFrameSlack = 2.5 / 60.0;

GameHarness::Options Unsteered() {
  GameHarness::Options o;
  o.autoplay = false;
  return o;
}

// Launched, in the menu, daily reward taken, a song started and its run lost at once.
void LoseARun(GameHarness& h) {
  ASSERT_TRUE(h.PlaySong(FlowContent::kFirst)) << h.Describe();
  ASSERT_TRUE(h.StartRun()) << h.Describe();
  ASSERT_TRUE(h.RunUntilState(UIState::GAMEOVER, 10.0)) << h.Describe();
}

void ExpectOneSecondLater(const GameHarness& h, UIState from, UIState to, double since) {
  auto left = h.TimeOf(from, std::nullopt, since);
  ASSERT_TRUE(left) << tovo::ToString(from);
  auto arrived = h.TimeOf(to, from, *left);
  ASSERT_TRUE(arrived) << tovo::ToString(to) << " after " << tovo::ToString(from) << "\n" << h.Describe();
  EXPECT_NEAR(*arrived - *left, 1.0, kFrameSlack) << tovo::ToString(from) << " -> " << tovo::ToString(to);
}

TEST(StateMachineTest, RestartContinueAndMenuWaitOneSecondAndKeepOrResetTheScore) {
  GameHarness h(Unsteered());
  h.Launch();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0));
  const int coins = h.ClaimDailyReward();
  ASSERT_GE(coins, 10) << "enough for a coin continue";
  LoseARun(h);
  if (HasFatalFailure()) return;

  // Restart: score 0 at once, the loading panel, LOADINGGAME one second later.
  const size_t logAtRestart = h.log().size();
  ASSERT_TRUE(h.TapGameOver("RestartButton"));
  ASSERT_EQ(h.State(), UIState::RESTART);
  EXPECT_EQ(UIManager::Score(), 0);
  EXPECT_TRUE(h.LoadingVisible());
  EXPECT_EQ(h.LoadingContent(), "Loading...");
  ASSERT_TRUE(h.RunUntilState(UIState::PREPLAY, 4.0)) << h.Describe();
  ExpectOneSecondLater(h, UIState::RESTART, UIState::LOADINGGAME, 0);
  for (size_t i = logAtRestart; i < h.log().size(); ++i) {
    EXPECT_NE(h.log()[i].rfind("check file", 0), 0u) << "a replay fetches nothing: " << h.log()[i];
  }
  ASSERT_TRUE(h.StartRun());
  ASSERT_TRUE(h.RunUntilState(UIState::GAMEOVER, 10.0));
  const int score = UIManager::Score();
  ASSERT_GT(score, 0);

  // Continue by coins: the score stays, LOADINGGAME one second later.
  const double gameOver = h.Now();
  ASSERT_TRUE(h.TapGameOver("CoinButton"));
  ASSERT_EQ(h.State(), UIState::REBORN);
  EXPECT_TRUE(h.LoadingVisible());
  ASSERT_TRUE(h.RunUntilState(UIState::PREPLAY, 4.0)) << h.Describe();
  ExpectOneSecondLater(h, UIState::REBORN, UIState::LOADINGGAME, gameOver);
  EXPECT_EQ(UIManager::Score(), score);
  ASSERT_TRUE(h.StartRun());
  ASSERT_TRUE(h.RunUntilState(UIState::GAMEOVER, 10.0));

  // The menu button: INIT with the loading panel, IDLE one second later.
  const int money = UIManager::GetUserData().money;
  ASSERT_EQ(h.Stored().money, money) << "the coins a continue costs are stored with it";
  ASSERT_TRUE(h.TapGameOver("MenuButton"));
  ASSERT_EQ(h.State(), UIState::INIT);
  const double menuAt = *h.TimeOf(UIState::INIT, UIState::GAMEOVER);
  EXPECT_TRUE(h.LoadingVisible());
  EXPECT_EQ(h.LoadingContent(), "Loading...");
  ASSERT_TRUE(h.RunUntil([&] { return h.Now() > menuAt + 0.9; }, 2.0));
  EXPECT_EQ(h.State(), UIState::INIT);
  EXPECT_FALSE(h.scene().mainMenu->gameObject()->activeInHierarchy()) << "the menu waits for IDLE";
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 1.0));
  ExpectOneSecondLater(h, UIState::INIT, UIState::IDLE, menuAt);
  EXPECT_EQ(h.Stored().money, money) << "the arrival in the menu saves the profile";
  EXPECT_TRUE(h.scene().mainMenu->gameObject()->activeInHierarchy());
}

TEST(StateMachineTest, ArrivingInTheMenuAfterAFailedLoadSavesTheProfile) {
  GameHarness h(Unsteered());
  h.Launch();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0));
  EXPECT_EQ(h.Stored().songList.size(), 5u) << "the start-up arrival saved the merged list";
  h.SetOffline(true);
  ASSERT_TRUE(h.TapPlay(FlowContent::kFirst));
  ASSERT_EQ(h.State(), UIState::LOADINGGAME);
  UIManager::GetUserData().money = 77;
  h.Song(FlowContent::kFourth)->star = 3;
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 3.0)) << h.Describe();
  EXPECT_EQ(h.Stored().money, 77);
  EXPECT_EQ(h.Stored().songList.at(4)->star, 3);
}

TEST(StateMachineTest, SettingTheSameStateRaisesNothing) {
  GameHarness h(Unsteered());
  h.Launch();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0));
  h.RunUntil([&] { return !h.LoadingVisible(); }, 2.0);
  const size_t before = h.changes().size();
  engine::Button* gift = GameHarness::FindButton(h.scene().mainMenu->gameObject(), "GiftButton");
  ASSERT_TRUE(gift);
  ASSERT_TRUE(h.Tap(gift));
  EXPECT_EQ(h.State(), UIState::IDLE);
  EXPECT_EQ(h.changes().size(), before) << "the gift button only opens the gift panel";
  ASSERT_TRUE(UIManager::instance->uiGift);
  EXPECT_TRUE(UIManager::instance->uiGift->gameObject()->activeInHierarchy());
}

TEST(StateMachineTest, StartingASongStopsThePreviewStillBeingFetched) {
  GameHarness h(Unsteered());
  tovo::GameData catalog = FlowContent::Catalog(h.BaseUrl());
  for (auto& s : catalog.tracks) {
    if (s->code == FlowContent::kFourth) s->urlAudio = h.server().url("/slow");
  }
  h.ServeCatalog(catalog);
  // About a second and a half of real time to send.
  h.server().SetSlowBody(60000, 1000, 25);
  h.Launch();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0));
  h.RunUntil([&] { return !h.LoadingVisible(); }, 2.0);

  tovo::UISongView* cell = h.SongCell(FlowContent::kFourth);
  ASSERT_TRUE(cell);
  ASSERT_TRUE(h.Tap(GameHarness::FindButton(cell->gameObject(), "MusicButton")));
  ASSERT_TRUE(h.RunUntil([&] { return h.server().requestCount("/slow") == 1; }, 1.0)) << h.Describe();
  EXPECT_TRUE(UIManager::instance->playMusicRoutine.IsRunning());

  ASSERT_TRUE(h.TapPlay(FlowContent::kFirst));
  ASSERT_EQ(h.State(), UIState::LOADINGGAME);
  EXPECT_FALSE(UIManager::instance->playMusicRoutine) << "the preview is stopped and its handle cleared";
  ASSERT_TRUE(h.RunUntilState(UIState::PREPLAY, 10.0)) << h.Describe();
  h.RunFor(1.0);
  // A preview left running would download, wait a second and try the cached file.
  const std::string file = std::string(FlowContent::kFourth) + ".mp3";
  int mentions = 0;
  for (const auto& line : h.log()) mentions += line.find(file) != std::string::npos ? 1 : 0;
  EXPECT_EQ(mentions, 1) << "only the preview's first look at the cache" << h.Describe();
  EXPECT_FALSE(std::filesystem::exists(h.folder() / file));
}

// --- "INIT" and the rate prompt's two chances ---

struct RateCase {
  const char* name;
  bool secondLaunch;
  float atStart, atIdle;
  std::optional<double> opensAfter;  // game seconds after launch; none = stays shut
};

void ExpectRatePrompt(const RateCase& c) {
  GameHarness::Options o = Unsteered();
  o.rateChanceAtStart = c.atStart;
  o.rateChanceAtIdle = c.atIdle;
  GameHarness h(o);
  if (c.secondLaunch) {
    GameHarness::Options shut = o;
    shut.rateChanceAtStart = shut.rateChanceAtIdle = 0;
    h.options() = shut;
    h.Launch();
    ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0));
    h.options() = o;
    h.Relaunch();
  } else {
    h.Launch();
  }
  EXPECT_EQ(engine::PlayerPrefs::GetInt("INIT"), c.secondLaunch ? 1 : 0);
  h.Tick();
  EXPECT_EQ(engine::PlayerPrefs::GetInt("INIT"), 1) << "the first frame marks the first launch";
  std::optional<double> opened;
  h.RunUntil(
      [&] {
        if (!opened && UIRateUs::instance->isShowing) opened = h.Now();
        return h.Now() > 2.0;
      },
      3.0);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("INIT"), 1) << "the key stays at 1";
  ASSERT_EQ(opened.has_value(), c.opensAfter.has_value()) << h.Describe();
  if (opened) {
    EXPECT_NEAR(*opened, *c.opensAfter, 0.1);
  }
  EXPECT_FALSE(UIRateUs::instance->backPressed);
}

TEST(RatePromptTest, ChancesOnFirstAndLaterLaunches) {
  const RateCase cases[] = {
      // A first launch schedules no start-up chance.
      {"FirstLaunchNoStartChance", false, 1.0f, 0.0f, std::nullopt},
      // Its first arrival in the menu already sees "INIT" at 1 and gives the idle chance.
      {"FirstLaunchIdleChance", false, 0.0f, 1.0f, 0.1},
      // From the second launch on, the start-up chance comes one second in.
      {"SecondLaunchStartChance", true, 1.0f, 0.0f, 1.0},
      {"SecondLaunchIdleChance", true, 0.0f, 1.0f, 0.1},
      {"SecondLaunchNoLuck", true, 0.0f, 0.0f, std::nullopt},
  };
  for (const RateCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRatePrompt(c);
  }
}

// --- the back key ---

TEST(BackKeyTest, InTheMenuOpensTheRatePromptAndClosingItQuitsUnlessRated) {
  {
    GameHarness h(Unsteered());
    h.Launch();
    ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0));
    h.RunFor(1.5);
    ASSERT_FALSE(UIRateUs::instance->isShowing);
    h.PressKey(engine::Key::Escape);
    EXPECT_TRUE(UIRateUs::instance->isShowing);
    EXPECT_TRUE(UIRateUs::instance->backPressed);
    h.RunFor(0.6);
    EXPECT_FALSE(h.engine().quitRequested()) << "open, it quits nothing";
    engine::Button* close = GameHarness::FindButton(UIRateUs::instance->gameObject(), "CloseButton");
    ASSERT_TRUE(close);
    ASSERT_TRUE(h.Tap(close));
    h.RunFor(0.6);
    EXPECT_TRUE(h.engine().quitRequested());
  }
  {
    SCOPED_TRACE("after rating");
    GameHarness h(Unsteered());
    h.Launch();
    engine::PlayerPrefs::SetInt(UIRateUs::kVotedKey, 1);
    ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0));
    h.RunFor(1.0);
    h.PressKey(engine::Key::Escape);
    h.RunFor(1.0);
    EXPECT_FALSE(UIRateUs::instance->isShowing);
    EXPECT_FALSE(h.engine().quitRequested());
  }
}

TEST(BackKeyTest, IgnoredOutsideTheMenu) {
  GameHarness h(Unsteered());
  h.Launch();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0));
  h.ClaimDailyReward();
  auto pressAndCheck = [&h](const char* where) {
    h.PressKey(engine::Key::Escape);
    EXPECT_FALSE(UIRateUs::instance->isShowing) << where;
  };
  ASSERT_TRUE(h.TapPlay(FlowContent::kFirst));
  ASSERT_EQ(h.State(), UIState::LOADINGGAME);
  pressAndCheck("LOADINGGAME");
  ASSERT_TRUE(h.RunUntilState(UIState::PREPLAY, 10.0));
  pressAndCheck("PREPLAY");
  ASSERT_TRUE(h.StartRun());
  pressAndCheck("PLAY");
  ASSERT_TRUE(h.RunUntilState(UIState::GAMEOVER, 10.0));
  pressAndCheck("GAMEOVER");
  h.RunFor(1.0);
  EXPECT_FALSE(UIRateUs::instance->isShowing);
  EXPECT_FALSE(h.engine().quitRequested());
}

}  // namespace
}  // namespace flows
