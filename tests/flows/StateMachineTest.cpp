// The screen state machine as the whole game runs it: one-second transitions, saving on
// every arrival in the menu, the score across restart and continue, the "INIT" key with
// the rate prompt's chances, and the back key.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "FlowContent.h"
#include "GameHarness.h"
#include "platform/ads/AdService.h"
#include "platform/ads/ScriptedAdProvider.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/store/PlayerPrefs.h"
#include "ui/UIBase.h"
#include "rewards/UIDailyReward.h"
#include "ui/UIMainMenu.h"
#include "ui/UIManager.h"
#include "ui/UIQuitPrompt.h"
#include "ui/UIRateUs.h"
#include "ui/UISongView.h"

namespace flows {
namespace {

using tovo::UIManager;
using tovo::UIRateUs;
using tovo::UIState;

// Two and a half frames at 60 per second, about 0.042 s: a one-second wait passes between roughly
// 0.958 and 1.042 s, since a state change can only land on a frame.
constexpr double kFrameSlack = 2.5 / 60.0;

// With autoplay off nothing plays the level, and the tests count on that: they expect each started
// run to reach GAMEOVER by itself within ten seconds.
GameHarness::Options Unsteered() {
  GameHarness::Options o;
  o.autoplay = false;
  return o;
}

// Launched, in the menu, daily reward taken, a song started and its run lost at once.
void LoseARun(GameHarness& h) {
  // An ASSERT that fails here returns from this helper alone, so a caller has to look at
  // HasFatalFailure() before it goes on.
  ASSERT_TRUE(h.PlaySong(FlowContent::kFirst)) << h.Describe();
  ASSERT_TRUE(h.StartRun()) << h.Describe();
  ASSERT_TRUE(h.RunUntilState(UIState::GAMEOVER, 10.0)) << h.Describe();
}

// Measures the stay in one state: the first entry into `from` since the given time, then the first
// change from it straight to `to`. A test that visits a state more than once passes a later
// `since`, or an earlier visit would be measured.
void ExpectOneSecondLater(const GameHarness& h, UIState from, UIState to, double since) {
  auto left = h.TimeOf(from, std::nullopt, since);
  ASSERT_TRUE(left) << tovo::ToString(from);
  auto arrived = h.TimeOf(to, from, *left);
  ASSERT_TRUE(arrived) << tovo::ToString(to) << " after " << tovo::ToString(from) << "\n" << h.Describe();
  EXPECT_NEAR(*arrived - *left, 1.0, kFrameSlack) << tovo::ToString(from) << " -> " << tovo::ToString(to);
}

TEST(StateMachineTest, TheDailyRewardWaitsForTheMenuWhenASongStartsFirst) {
  GameHarness h(Unsteered());
  h.Launch();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0));
  // The song is picked before the panel's three seconds are up.
  ASSERT_TRUE(h.PlaySong(FlowContent::kFirst)) << h.Describe();
  ASSERT_EQ(h.State(), UIState::PREPLAY);
  tovo::UIDailyReward* daily = h.scene().dailyReward;
  ASSERT_TRUE(daily);
  // Five seconds is longer than the panel's three, so a reward still pending is being held back by
  // the state and not by its timer.
  h.RunFor(5.0);
  EXPECT_TRUE(daily->IsPending()) << "the panel stays away from the level";
  ASSERT_TRUE(h.StartRun());
  ASSERT_TRUE(h.RunUntilState(UIState::GAMEOVER, 10.0)) << h.Describe();
  EXPECT_TRUE(daily->IsPending());
  ASSERT_TRUE(h.TapGameOver("MenuButton", 10.0)) << h.Describe();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 3.0)) << h.Describe();
  EXPECT_EQ(h.ClaimDailyReward(), 20) << "back in the menu it opens, and pays";
}

TEST(StateMachineTest, RestartContinueAndMenuWaitOneSecondAndKeepOrResetTheScore) {
  GameHarness h(Unsteered());
  h.Launch();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0));
  const int coins = h.ClaimDailyReward();
  ASSERT_GE(coins, 10) << "enough for a coin continue";
  LoseARun(h);
  // A failed ASSERT inside LoseARun ends that helper and not this test; without this check the
  // taps below would run with no game over screen.
  if (HasFatalFailure()) return;

  // Restart: score 0 at once, the loading panel, LOADINGGAME one second later.
  const size_t logAtRestart = h.log().size();
  ASSERT_TRUE(h.TapGameOver("RestartButton"));
  ASSERT_EQ(h.State(), UIState::RESTART);
  EXPECT_EQ(UIManager::Score(), 0);
  EXPECT_TRUE(h.LoadingVisible());
  EXPECT_EQ(h.LoadingContent(), "Loading...");
  ASSERT_TRUE(h.RunUntilState(UIState::PREPLAY, 4.0)) << h.Describe();
  // Searching from time 0 is enough because this test has entered RESTART just once.
  ExpectOneSecondLater(h, UIState::RESTART, UIState::LOADINGGAME, 0);
  // Starts at the log size taken before the tap, as the song's first load may log file checks of
  // its own. rfind(text, 0) matches at position 0 alone, so a result of 0 means the line begins
  // with "check file".
  for (size_t i = logAtRestart; i < h.log().size(); ++i) {
    EXPECT_NE(h.log()[i].rfind("check file", 0), 0u) << "a replay fetches nothing: " << h.log()[i];
  }
  ASSERT_TRUE(h.StartRun());
  ASSERT_TRUE(h.RunUntilState(UIState::GAMEOVER, 10.0));
  const int score = UIManager::Score();
  // The continue below must leave this score unchanged; with a score of 0, keeping it and
  // resetting it would look the same.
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
  // Compared before the menu button is tapped, so the save on arriving in the menu cannot be what
  // stored the price of the continue.
  ASSERT_EQ(h.Stored().money, money) << "the coins a continue costs are stored with it";
  ASSERT_TRUE(h.TapGameOver("MenuButton"));
  ASSERT_EQ(h.State(), UIState::INIT);
  // Naming GAMEOVER as the state before picks the INIT entered by the menu button and not one from
  // start-up. The state was asserted just above, so the optional holds a time.
  const double menuAt = *h.TimeOf(UIState::INIT, UIState::GAMEOVER);
  EXPECT_TRUE(h.LoadingVisible());
  EXPECT_EQ(h.LoadingContent(), "Loading...");
  // Stops 0.9 s into the one-second wait; even a frame of overshoot, about 0.017 s, still falls
  // before the change to IDLE.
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
  // Money and star are changed in memory while the load is failing, with no save called here, so
  // finding them in the store afterwards shows that the return to IDLE wrote them.
  UIManager::GetUserData().money = 77;
  h.Song(FlowContent::kFourth)->star = 3;
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 3.0)) << h.Describe();
  EXPECT_EQ(h.Stored().money, 77);
  // The stored list has five rows, so index 4 is the last one, where the fourth song stands.
  EXPECT_EQ(h.Stored().songList.at(4)->star, 3);
}

TEST(StateMachineTest, SettingTheSameStateRaisesNothing) {
  GameHarness h(Unsteered());
  h.Launch();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0));
  h.RunUntil([&] { return !h.LoadingVisible(); }, 2.0);
  // Counted after the arrival in IDLE and the loading panel's end, so a larger number later can
  // only come from the tap.
  const size_t before = h.changes().size();
  engine::Button* gift = GameHarness::FindButton(h.scene().mainMenu->gameObject(), "GiftButton");
  ASSERT_TRUE(gift);
  ASSERT_TRUE(h.Tap(gift));
  EXPECT_EQ(h.State(), UIState::IDLE);
  EXPECT_EQ(h.changes().size(), before) << "the gift button only opens the gift panel";
  ASSERT_TRUE(UIManager::instance->uiGift);
  EXPECT_TRUE(UIManager::instance->uiGift->gameObject()->activeInHierarchy());
}

// The preview's audio is sent as 60000 bytes in steps of 1000 with 25 ms for each: 60 steps, about
// 1.5 s. That leaves time to start another song while the download is still under way.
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
  // Waits until the server has seen the request; stopping the preview before that would not show
  // that a running download is cut off.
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
  // Counts log lines, not occurrences: a line that names the file twice adds one.
  for (const auto& line : h.log()) mentions += line.find(file) != std::string::npos ? 1 : 0;
  EXPECT_EQ(mentions, 1) << "only the preview's first look at the cache" << h.Describe();
  EXPECT_FALSE(std::filesystem::exists(h.folder() / file));
}

// --- "INIT" and the rate prompt's two chances ---

struct RateCase {
  const char* name;
  // When set, a first launch with both chances at 0 comes before the one being watched.
  bool secondLaunch;
  float atStart, atIdle;
  bool opens;
};

// When the prompt first opened by itself (unscaled seconds), and whether it was ever
// up while another panel was.
struct RateWatch {
  // Stays empty when the prompt never showed; the tests ask just whether it has a value.
  std::optional<double> opened;
  bool overAnother = false;
};

// The condition returns false every time, so RunUntil never stops early: it serves as a look at
// each step for the whole span, and the findings gather in w.
RateWatch WatchRatePrompt(GameHarness& h, double seconds) {
  RateWatch w;
  h.RunUntil(
      [&] {
        if (UIRateUs::instance->isShowing) {
          if (!w.opened) w.opened = h.Now();
          // TopLayer() may be null when nothing is open, so it is tested before the text is built;
          // std::string makes the comparison one of characters and not of pointers.
          const char* top = UIManager::instance->TopLayer();
          if (top && std::string(top) != "rate prompt") w.overAnother = true;
        }
        return false;
      },
      seconds);
  return w;
}

TEST(RatePromptTest, NeverInTheFirstLaunchAndLaterOnlyOverABareMenu) {
  const RateCase cases[] = {
      {"FirstLaunchAllChancesWon", false, 1.0f, 1.0f, false},
      {"SecondLaunchStartChance", true, 1.0f, 0.0f, true},
      {"SecondLaunchIdleChance", true, 0.0f, 1.0f, true},
      {"SecondLaunchNoLuck", true, 0.0f, 0.0f, false},
  };
  for (const RateCase& c : cases) {
    SCOPED_TRACE(c.name);
    GameHarness::Options o = Unsteered();
    o.rateChanceAtStart = c.atStart;
    o.rateChanceAtIdle = c.atIdle;
    GameHarness h(o);
    if (c.secondLaunch) {
      // Both chances are 0 for the preparing launch, so the prompt cannot use up its weekly
      // showing there; the case's own chances go back in before Relaunch().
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
    h.Tick();
    EXPECT_EQ(engine::PlayerPrefs::GetInt("INIT"), 1) << "the first frame marks the first launch";
    // The daily reward opens three seconds in (no claim was made on this day yet).
    RateWatch w = WatchRatePrompt(h, 4.0);
    // The four seconds watched so far cover the three-second wait and the open panel. Claiming
    // clears the menu, and the next six seconds are when a won chance may show the prompt.
    h.ClaimDailyReward();
    RateWatch after = WatchRatePrompt(h, 6.0);
    EXPECT_FALSE(w.opened) << "not over the daily reward, nor before it";
    EXPECT_FALSE(w.overAnother || after.overAnother);
    EXPECT_EQ(after.opened.has_value(), c.opens) << h.Describe();
    EXPECT_EQ(engine::PlayerPrefs::GetInt("INIT"), 1) << "the key stays at 1";
  }
}

TEST(RatePromptTest, OnceAWeekAtMost) {
  GameHarness::Options o = Unsteered();
  GameHarness h(o);
  h.Launch();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0));
  // Raised to certainty after the first launch, so the relaunch must show the prompt and the one
  // after it can be held back by the week alone.
  h.options().rateChanceAtIdle = 1.0f;
  h.Relaunch();
  h.ClaimDailyReward();
  ASSERT_TRUE(WatchRatePrompt(h, 5.0).opened) << h.Describe();
  UIRateUs::instance->Hide();
  h.RunFor(1.0);
  // The next launch is within the week.
  h.Relaunch();
  EXPECT_FALSE(WatchRatePrompt(h, 6.0).opened);
}

// --- the back key ---

TEST(BackKeyTest, ClosesWhatIsOnTopAndOnlyTheBareMenuAsksToQuit) {
  GameHarness h(Unsteered());
  h.Launch();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0));
  // The daily reward opens by itself over everything: the back key takes it (with its coins).
  ASSERT_TRUE(h.RunUntil([] { return UIManager::instance->TopLayer() != nullptr; }, 5.0));
  EXPECT_STREQ(UIManager::instance->TopLayer(), "daily reward");
  const int money = UIManager::GetUserData().money;
  h.PressKey(engine::Key::Escape);
  h.RunFor(1.5);
  EXPECT_EQ(UIManager::instance->TopLayer(), nullptr);
  EXPECT_GT(UIManager::GetUserData().money, money);
  EXPECT_FALSE(tovo::UIQuitPrompt::instance->IsShowing()) << "one press closes one thing";

  struct Case {
    // The name TopLayer() must give once `open` has run, also used as the trace label.
    const char* layer;
    std::function<void()> open;
  };
  const Case cases[] = {
      {"settings", [] { UIManager::instance->BtnSetting_OnClick(); }},
      {"gifts", [] { UIManager::instance->BtnGift_OnClick(); }},
      {"rate prompt", [] { UIRateUs::DOShow(-1); }},
      {"advert",
       [&h] {
         // Keeps the advert on screen until the back key closes it.
         h.ads()->interstitialStays = true;
         // Pacing keeps adverts out of a first session; the back key is what is tried here.
         engine::AdService::SetFirstSession(false);
         engine::AdService::ShowInterstitialAd();
       }},
      // The settings row opens the rate prompt over the settings: two presses, two closes.
      {"rate prompt",
       [] {
         UIManager::instance->BtnSetting_OnClick();
         UIRateUs::DOShow(-1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layer);
    c.open();
    h.RunFor(0.6);
    ASSERT_STREQ(UIManager::instance->TopLayer(), c.layer);
    // One press for each layer, with 0.7 s for it to close. The last case goes round twice, first
    // for the rate prompt and then for the settings beneath it, and the quit question must not
    // appear after either press.
    while (UIManager::instance->TopLayer()) {
      h.PressKey(engine::Key::Escape);
      h.RunFor(0.7);
      EXPECT_FALSE(tovo::UIQuitPrompt::instance->IsShowing());
    }
    EXPECT_FALSE(h.engine().quitRequested());
    EXPECT_EQ(h.State(), UIState::IDLE);
  }

  // The bare menu asks; Escape or Cancel keeps playing; Quit saves and ends the game.
  h.PressKey(engine::Key::Escape);
  h.RunFor(0.5);
  ASSERT_TRUE(tovo::UIQuitPrompt::instance->IsShowing());
  EXPECT_STREQ(UIManager::instance->TopLayer(), "quit question");
  h.PressKey(engine::Key::Escape);
  h.RunFor(0.5);
  EXPECT_FALSE(tovo::UIQuitPrompt::instance->IsShowing());
  h.PressKey(engine::Key::Escape);
  h.RunFor(0.5);
  ASSERT_TRUE(h.Tap(GameHarness::FindButton(tovo::UIQuitPrompt::instance->gameObject(), "CancelButton")));
  h.RunFor(0.5);
  EXPECT_FALSE(tovo::UIQuitPrompt::instance->IsShowing());
  EXPECT_FALSE(h.engine().quitRequested());

  h.PressKey(engine::Key::Escape);
  h.RunFor(0.5);
  // Added in memory while the question is already open, so the stored amount can match only if the
  // Quit button saves.
  UIManager::GetUserData().money += 7;
  const int kept = UIManager::GetUserData().money;
  ASSERT_TRUE(h.Tap(GameHarness::FindButton(tovo::UIQuitPrompt::instance->gameObject(), "QuitButton")));
  EXPECT_TRUE(h.engine().quitRequested());
  EXPECT_EQ(h.Stored().money, kept) << "what the player had is in the store before the game goes";
}

// Outside the menu the back key never reaches the rate prompt or the quit question (in a
// run it pauses).
TEST(BackKeyTest, TheQuitQuestionIsOnlyTheMenus) {
  GameHarness h(Unsteered());
  h.Launch();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0));
  h.ClaimDailyReward();
  // Checks straight after the key press, without running further frames; the state's name goes
  // into the failure message.
  auto pressAndCheck = [&h](const char* where) {
    h.PressKey(engine::Key::Escape);
    EXPECT_FALSE(UIRateUs::instance->isShowing) << where;
    EXPECT_FALSE(tovo::UIQuitPrompt::instance->IsShowing()) << where;
  };
  // TapPlay returns while the song is still loading, which lets the key be tried in LOADINGGAME;
  // PlaySong would already have reached PREPLAY.
  ASSERT_TRUE(h.TapPlay(FlowContent::kFirst));
  ASSERT_EQ(h.State(), UIState::LOADINGGAME);
  pressAndCheck("LOADINGGAME");
  ASSERT_TRUE(h.RunUntilState(UIState::PREPLAY, 10.0));
  ASSERT_TRUE(h.StartRun());
  pressAndCheck("PLAY");
  EXPECT_EQ(h.State(), UIState::PAUSE);
  pressAndCheck("PAUSE");
  // The press made in PAUSE must not end the run: it has to be back in PLAY within five seconds
  // and then go on to its game over.
  ASSERT_TRUE(h.RunUntilState(UIState::PLAY, 5.0));
  ASSERT_TRUE(h.RunUntilState(UIState::GAMEOVER, 10.0));
  pressAndCheck("GAMEOVER");
  // Another second gives a prompt that opens with a delay the time to show itself.
  h.RunFor(1.0);
  EXPECT_FALSE(UIRateUs::instance->isShowing);
  EXPECT_FALSE(h.engine().quitRequested());
}

}  // namespace
}  // namespace flows
