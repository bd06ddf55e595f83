#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "data/DateTime.h"
#include "data/StoredDate.h"
#include "platform/plugin/WebPage.h"

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Random.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UICanvas.h"
#include "ui/UIBase.h"
#include "ui/UIFactory.h"
#include "ui/UIGameMenu.h"
#include "ui/UIManager.h"
#include "ui/UIRateUs.h"
#include "ui/UIToast.h"

using namespace tovo;

namespace {

class PanelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::PlayerPrefs::OpenInMemory();
    engine::GameObject* c = engine_.scene().Create("Canvas");
    canvas = c->AddComponent<engine::RectTransform>();
    canvas->SetSizeDelta({720, 1280});
    c->AddComponent<engine::UICanvas>();
  }
  // Objects go while the fixture is still whole. Left to the engine's own destructor, they would
  // outlive the members of a derived fixture that their callbacks refer to.
  void TearDown() override { engine_.scene().DestroyAll(); }

  // Fills the canvas and rests at y 0. A hidden panel sits one own height up, so at y 1280.
  UIBase* MakePanel() {
    engine::RectTransform* rt = UIFactory::Rect("Panel", canvas, {0.5f, 0.5f}, {0, 0}, {720, 1280});
    auto* base = rt->gameObject()->AddComponent<UIBase>();
    base->rect = rt;
    return base;
  }

  // A frame is a fixed 1/60 s, so half a second is about 30 frames however fast the machine is.
  engine::Engine engine_{std::make_unique<engine::VirtualClock>(1.0 / 60.0)};
  engine::RectTransform* canvas = nullptr;
};

TEST_F(PanelsTest, ShowAndHideInOneFrameEndInactiveAndTheReverseEndsInPlace) {
  UIBase* panel = MakePanel();
  engine_.Tick();
  panel->Show(false);
  // The first argument asks for animation, the second for switching the object off at the end. Of
  // two calls in one frame the last must win, in either order.
  panel->Hide(false, true);
  engine_.Tick();
  EXPECT_FALSE(panel->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(panel->rect->anchoredPosition().y, 1280) << "hidden one own height up";

  panel->Hide(false, true);
  panel->Show(false);
  engine_.Tick();
  EXPECT_TRUE(panel->gameObject()->activeSelf()) << "the show killed the hide before it could finish";
  EXPECT_FLOAT_EQ(panel->rect->anchoredPosition().y, 0);
}

TEST_F(PanelsTest, AShowOrHideBeforeThePanelsFirstFrameIsKept) {
  // The menu starts hidden, but a catalog that answers within the game's first frame
  // shows it before its own first frame has run.
  UIBase* shown = MakePanel();
  // This flag would hide the panel at its first frame; an earlier Show() has to outrank it. The
  // third panel has the flag and no call, and shows that the flag works at all.
  shown->startHidden = true;
  shown->Show(false);
  UIBase* hidden = MakePanel();
  hidden->Hide(false, true);
  UIBase* untouched = MakePanel();
  untouched->startHidden = true;
  engine_.Tick();
  // A second frame would reveal a start-up step that undoes the earlier call late.
  engine_.Tick();
  EXPECT_TRUE(shown->gameObject()->activeSelf());
  EXPECT_FALSE(hidden->gameObject()->activeSelf());
  EXPECT_FALSE(untouched->gameObject()->activeSelf());
}

TEST_F(PanelsTest, AnimatedHideTakesItsTimeAndCanLeaveThePanelActive) {
  UIBase* panel = MakePanel();
  engine_.Tick();
  panel->Hide(true, false);
  engine_.RunFor(0.5);
  // Only "somewhere between" is checked, so the easing curve may change without breaking the test.
  // After 1.1 s in total the slide must be over.
  float mid = panel->rect->anchoredPosition().y;
  EXPECT_GT(mid, 0);
  EXPECT_LT(mid, 1280);
  engine_.RunFor(0.6);
  EXPECT_FLOAT_EQ(panel->rect->anchoredPosition().y, 1280);
  EXPECT_TRUE(panel->gameObject()->activeSelf()) << "hideOnDone false only moves it away";
}

TEST_F(PanelsTest, ANewToastReplacesTheOldOneAtOnceAndFadesAfterItsOwnDelay) {
  UIToast* toast = UIToast::Build(canvas);
  engine_.Tick();
  UIToast::Log("first", 2);
  engine_.RunFor(1.5);
  UIToast::Log("second", 2);
  EXPECT_EQ(UIToast::Current(), "second");
  EXPECT_FLOAT_EQ(toast->canvas->alpha(), 1);
  // The first toast would have started to fade at 2 s and the second, made at 1.5 s, does so at
  // 3.5 s. This stops at 3.4 s, between the two. The next 1.2 s lead to 4.6 s, just after a fade
  // of one second has ended.
  engine_.RunFor(1.9);
  EXPECT_FLOAT_EQ(toast->canvas->alpha(), 1) << "the first toast's fade was cancelled";
  engine_.RunFor(1.2);
  EXPECT_FLOAT_EQ(toast->canvas->alpha(), 0);
}

TEST_F(PanelsTest, HudScoreResetsAndCountsThroughTheScreenFlow) {
  auto* manager = engine_.scene().Create("UIManager")->AddComponent<UIManager>();
  manager->SetEnabled(false);  // no start-up loading here
  UIGameMenu* hud = UIGameMenu::Build(canvas);
  manager->uiGameMenu = hud;
  // Passing true resets the display to 0. The static call adds one point and has to reach the
  // display through the manager's pointer to it.
  hud->SetScore(true);
  EXPECT_EQ(hud->scoreTxt->text(), "0");
  UIManager::SetScore();
  UIManager::SetScore();
  EXPECT_EQ(UIManager::Score(), 2);
  EXPECT_EQ(hud->scoreTxt->text(), "2");
}

class RateUsTest : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    // Set before the prompt is built, so that it never sees the real date.
    DateTime::SetNowOverride(kNow);
    // The screen flow holds only its state here: the menu is up, nothing over it.
    manager = engine_.scene().Create("UIManager")->AddComponent<UIManager>();
    manager->SetEnabled(false);
    // The tests write the state directly; the manager's own reaction to state changes would
    // interfere.
    UIManager::UIStateChanged.Unsubscribe(manager, &UIManager::UIManager_UIStateChanged);
    manager->state = UIState::IDLE;
    // A layer is a name, a question whether it is open and a way to close it. The prompt counts an
    // open layer as something over the menu.
    manager->backLayers = {{"panel", [this] { return panelUp; }, [this] { panelUp = false; }}};
    manager->menuBusy = [this] { return busy; };
    toast = UIToast::Build(canvas);
    prompt = UIRateUs::Build(canvas);
    engine_.Tick();
    engine::WebPage::SetOpener([this](const std::string& url) {
      // The opener runs off the main thread, so the list is shared between threads and is only
      // read through Opened(), which copies it under the same lock.
      std::lock_guard lock(openedMutex);
      opened.push_back(url);
      return browser;
    });
  }
  void TearDown() override {
    // The opener refers to this fixture, so it is removed first. It and the date are static and
    // would otherwise reach later tests.
    engine::WebPage::SetOpener(nullptr);
    DateTime::SetNowOverride(std::nullopt);
    PanelsTest::TearDown();
  }
  void Close() {
    prompt->Hide();
    engine_.RunFor(0.6);
  }
  // The browser is asked off the main thread: frames go on until it has answered.
  void WaitForThePage() {
    // Real time, not the virtual clock: frames pass here as fast as they are run and say nothing
    // about how long the other thread has had.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (prompt->IsOpeningPage() && std::chrono::steady_clock::now() < end) {
      engine_.Tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(prompt->IsOpeningPage());
  }
  std::vector<std::string> Opened() {
    std::lock_guard lock(openedMutex);
    return opened;
  }
  // A won chance on arriving in the menu.
  void WinAChance() {
    prompt->appearRateAtIdle = 1.0f;
    // The argument says what asks for the prompt: 0 the start of the game, 1 arriving in the menu,
    // 2 the back key, -1 the settings row. A rate of 1 makes the draw certain, but winning only
    // starts a wait; the prompt opens later.
    UIRateUs::DOShow(1);
  }

  static inline const DateTime kNow = DateTime::FromDate(2024, 3, 4, 10, 0, 0, 0, DateTimeKind::Local);
  UIManager* manager = nullptr;
  UIToast* toast = nullptr;
  UIRateUs* prompt = nullptr;
  bool panelUp = false, busy = false;
  engine::WebPage::Outcome browser{true, {}};
  std::mutex openedMutex;
  std::vector<std::string> opened;
};

TEST_F(RateUsTest, NoAnswerAndNoWayOfOpeningItQuitsTheGame) {
  const std::vector<std::pair<const char*, std::function<void()>>> answers = {
      {"rate now", [this] { prompt->Rate(true); }},
      {"not now", [this] { prompt->Rate(false); }},
      {"never", [this] { prompt->Never(); }},
      {"close", [this] { prompt->Hide(); }},
  };
  for (const auto& [name, answer] : answers) {
    SCOPED_TRACE(name);
    // "Rate now" and "never" store a vote, which would keep the prompt from opening for the next
    // answer in the list.
    engine::PlayerPrefs::DeleteAll();
    UIRateUs::DOShow(2);
    ASSERT_TRUE(prompt->isShowing);
    answer();
    engine_.RunFor(0.6);
    WaitForThePage();
    EXPECT_FALSE(prompt->isShowing);
    EXPECT_FALSE(engine_.quitRequested());
  }
}

TEST_F(RateUsTest, ChanceRulesStopAfterAnAnswerButTheSettingsRowStillOpensIt) {
  prompt->appearRateAtStart = 1.0f;
  prompt->appearRateAtIdle = 1.0f;
  prompt->Rate(false);
  engine_.RunFor(0.6);
  UIRateUs::DOShow(0);
  UIRateUs::DOShow(1);
  // Longer than a won chance needs to open the prompt, so its absence means the chance was refused
  // and not merely late.
  engine_.RunFor(5.0);
  EXPECT_FALSE(prompt->isShowing);
  UIRateUs::DOShow(-1);
  EXPECT_TRUE(prompt->isShowing);
  EXPECT_EQ(engine::PlayerPrefs::GetInt(UIRateUs::kVotedKey, 0), 0) << "an unhappy answer stores nothing";
}

TEST_F(RateUsTest, OnceRatedThePromptNeverOpensButTheSettingsRowOpensThePage) {
  prompt->rateUrl = "https://example.org/tovo";
  engine::PlayerPrefs::SetInt(UIRateUs::kVotedKey, 1);
  // With a vote stored, the back key neither shows the prompt nor opens the page. The list
  // compared below holds one address, which comes from the settings row.
  UIRateUs::DOShow(2);
  EXPECT_FALSE(prompt->IsOpeningPage()) << "the back key opens no browser";
  UIRateUs::DOShow(-1);
  WaitForThePage();
  EXPECT_EQ(Opened(), std::vector<std::string>{"https://example.org/tovo"});
  WinAChance();
  engine_.RunFor(5.0);
  EXPECT_FALSE(prompt->isShowing);
}

// "Rate now" with no browser to take the page: the player hears why, nothing is
// stored, and both the prompt and its next "Rate now" work as before.
TEST_F(RateUsTest, RateNowWithNoBrowserStoresNothingAndCanBeTriedAgain) {
  prompt->rateUrl = "https://example.org/tovo";
  browser = {false, "no web browser found"};
  UIRateUs::DOShow(-1);
  prompt->Rate(true);
  WaitForThePage();
  engine_.RunFor(0.6);
  EXPECT_FALSE(prompt->isShowing);
  EXPECT_EQ(UIToast::Current(), "Could not open the page: no web browser found");
  // The vote may be stored only after the browser has taken the page; stored earlier, a failure
  // would end the asking for good.
  EXPECT_EQ(engine::PlayerPrefs::GetInt(UIRateUs::kVotedKey, 0), 0);

  browser = {true, {}};
  UIRateUs::DOShow(-1);
  ASSERT_TRUE(prompt->isShowing) << "the prompt opens again";
  prompt->Rate(true);
  WaitForThePage();
  EXPECT_EQ(UIToast::Current(), "Thank you!");
  EXPECT_EQ(engine::PlayerPrefs::GetInt(UIRateUs::kVotedKey, 0), UIRateUs::kVotedRated);
  EXPECT_EQ(Opened().size(), 2u);
}

TEST_F(RateUsTest, ChancesAreDrawnAgainstTheirRates) {
  prompt->appearRateAtStart = 0.0f;
  prompt->appearRateAtIdle = 1.0f;
  engine::Random::InitState(5);
  // At a rate of 0 none of fifty draws may win, at a rate of 1 the single draw must. The fixed
  // seed keeps the draws the same from run to run.
  for (int i = 0; i < 50; ++i) UIRateUs::DOShow(0);
  EXPECT_FALSE(prompt->IsWaiting());
  UIRateUs::DOShow(1);
  EXPECT_TRUE(prompt->IsWaiting());
  EXPECT_FALSE(prompt->isShowing) << "it waits for a quiet menu";
  engine_.RunFor(prompt->quietSeconds + 0.1);
  EXPECT_TRUE(prompt->isShowing);
}

TEST_F(RateUsTest, AWonChanceNeverOpensOverAnythingAndWaitsForAQuietMenu) {
  struct Case {
    const char* name;
    std::function<void()> block, unblock;
    double goneAt;  // when nothing is over the menu any more
  };
  // The last number is the time from which the menu is free. The blocks are lifted at 2.5 s, while
  // the toast goes by itself at 3 s.
  const Case cases[] = {
      {"a panel", [this] { panelUp = true; }, [this] { panelUp = false; }, 2.5},
      // It shows 2 s and fades over one more.
      {"a toast", [] { UIToast::Log("An error occurred. Please try again!", 2); }, [] {}, 3.0},
      {"a panel about to open", [this] { busy = true; }, [this] { busy = false; }, 2.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Also clears the date of the last showing, which would keep the prompt closed for a week
    // after the previous case.
    engine::PlayerPrefs::DeleteAll();
    prompt->isAuto = true;
    c.block();
    WinAChance();
    engine_.RunFor(2.5);
    EXPECT_FALSE(prompt->isShowing);
    c.unblock();
    double t = 2.5;
    while (!prompt->isShowing && t < 10) {
      engine_.Tick();
      t += 1.0 / 60.0;
    }
    ASSERT_TRUE(prompt->isShowing);
    // The quiet time starts anew once the last thing is gone. With the toast, the prompt opens
    // that long after 3 s, not after 2.5 s, when the loop starts.
    EXPECT_NEAR(t - c.goneAt, prompt->quietSeconds, 0.05) << "opens after a quiet spell of its own";
    Close();
  }

  // Leaving the menu drops the chance.
  engine::PlayerPrefs::DeleteAll();
  WinAChance();
  // A tenth of a second away from the menu is enough. The chance is lost rather than paused, as
  // five idle seconds afterwards show.
  manager->state = UIState::LOADINGGAME;
  engine_.RunFor(0.1);
  manager->state = UIState::IDLE;
  engine_.RunFor(5.0);
  EXPECT_FALSE(prompt->isShowing);
}

TEST_F(RateUsTest, OpensByItselfAtMostOnceAWeek) {
  WinAChance();
  engine_.RunFor(3.2);
  ASSERT_TRUE(prompt->isShowing);
  Close();  // closed without an answer: chances stay on
  struct Case {
    double daysLater;
    bool opens;
  };
  // The limit lies at seven days: 6.9 is too early, 7.01 is enough. With -3 the clock stands
  // before the last showing, and that must not open the prompt either.
  for (Case c : {Case{1, false}, Case{6.9, false}, Case{7.01, true}, Case{-3, false}}) {
    SCOPED_TRACE(c.daysLater);
    // Written anew for each case, so that the showing at 7.01 days does not decide the case after
    // it.
    engine::PlayerPrefs::SetString(UIRateUs::kLastShownKey, StoredDate::Write(kNow));
    DateTime::SetNowOverride(kNow.AddDays(c.daysLater));
    WinAChance();
    engine_.RunFor(3.2);
    EXPECT_EQ(prompt->isShowing, c.opens);
    if (prompt->isShowing) Close();
  }
}

TEST_F(RateUsTest, RateNowOpensTheGamesPageAndEitherFinalAnswerEndsTheAsking) {
  prompt->rateUrl = "https://example.org/tovo";
  UIRateUs::DOShow(-1);
  prompt->Rate(true);
  engine_.RunFor(0.6);
  WaitForThePage();
  EXPECT_EQ(Opened(), std::vector<std::string>{"https://example.org/tovo"});
  EXPECT_EQ(engine::PlayerPrefs::GetInt(UIRateUs::kVotedKey, 0), UIRateUs::kVotedRated);
  UIRateUs::DOShow(-1);
  WaitForThePage();
  EXPECT_FALSE(prompt->isShowing) << "rated: it never opens again";

  // Forgets the rating, so that the second answer starts from a player who has not voted.
  engine::PlayerPrefs::DeleteAll();
  prompt->isAuto = true;
  UIRateUs::DOShow(-1);
  prompt->Never();
  engine_.RunFor(0.6);
  EXPECT_EQ(engine::PlayerPrefs::GetInt(UIRateUs::kVotedKey, 0), UIRateUs::kVotedNever);
  // One opening came from "rate now" and one from the settings row after it; "never" added none.
  EXPECT_EQ(Opened().size(), 2u) << "never opens no page";
  // Even on a later launch (a fresh prompt) and a week on, no chance opens it.
  prompt->isAuto = true;
  // The week has passed and chances are switched on again, so only the stored "never" can still
  // stop the prompt.
  DateTime::SetNowOverride(kNow.AddDays(30));
  WinAChance();
  engine_.RunFor(5.0);
  EXPECT_FALSE(prompt->isShowing);
  UIRateUs::DOShow(-1);
  EXPECT_TRUE(prompt->isShowing) << "the settings row still opens it on request";
}

}  // namespace
