/*
 * Opens the settings screen the way the menu does, taps its rows and checks what the player would
 * see and what is kept. The fixture builds the screen under the menu manager and opens it, so a
 * test starts with the screen up and one click already made. A row is scrolled into view, tapped
 * through its cell, and the outcome is read from the row text, from PlayerPrefs, from the log or
 * from a hook that records calls. The debug switch, the setting hooks and the page opener are
 * static, so what one test leaves there would reach the next.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "MenuFixture.h"
#include "engine/Version.h"
#include "gameplay/GameCore.h"
#include "gameplay/SpriteManager.h"
#include "platform/plugin/DesktopNotifier.h"
#include "platform/plugin/PluginHost.h"
#include "platform/plugin/WebPage.h"
#include "platform/render/Sprite.h"
#include "platform/ui/UIImage.h"
#include "ui/UIBase.h"
#include "ui/UIRateUs.h"
#include "ui/UISettingManager.h"
#include "ui/UISettingView.h"

namespace menutest {
namespace {

using tovo::GameSetting;
using tovo::UISettingView;

// Zero-based positions in the list, passed straight to the scroller, so the order must match the
// order of the rows. The ids in the row data are one higher: SOUND is 0 here and has id 1.
enum Line { SOUND, MUSIC, LANGUAGE, RATE, SHARE, OWN_SONGS, AUDIO_OFFSET, REMINDERS, CONTROLS };

class SettingScreenTest : public MenuFixture {
 protected:
  void SetUp() override {
    auto* sprites = engine.scene().Create("SpriteManager")->AddComponent<tovo::SpriteManager>();
    std::vector<engine::SpritePtr> named;
    // These names are what the frame checks compare. "Purple" belongs to no known row; it is the
    // frame an unknown name falls back to.
    for (const char* n : {"Sound", "Music", "Language", "Rate", "Share", "Reminders", "Purple"}) {
      auto s = std::make_shared<engine::Sprite>();
      s->name = n;
      named.push_back(s);
    }
    sprites->SetContent({}, named);
    screen = tovo::UISettingManager::Build(root);
    manager->uiSetting = screen->uiBase;
    // The closed state is checked after the screen's first frame, so start-up has had its chance
    // to run before Open() goes through the menu button.
    engine.Tick();
    ASSERT_FALSE(screen->gameObject()->activeSelf()) << "closed until asked for";
    Open();
  }
  // The switch is static and would otherwise stay on for the tests that follow.
  void TearDown() override { tovo::GameCore::IsDebug = false; }

  void Open() {
    manager->BtnSetting_OnClick();
    engine.Tick();
  }
  void Close() {
    screen->CloseBtn_OnClick();
    engine.Tick();
  }
  // Scrolled into view first: the list shows five rows at a time.
  UISettingView* Cell(Line r) {
    screen->scroller->ScrollToIndex(r, 0.0f);
    engine.Tick();
    // Gives null when the row has no view or a view of another type; Tap fails on that and Detail
    // answers "<no cell>".
    return dynamic_cast<UISettingView*>(screen->scroller->GetCellViewAtDataIndex(r));
  }
  // The assertion leaves only this helper, not the calling test. No frame runs after the click, so
  // a check of PlayerPrefs right after a tap sees what the click itself stored.
  void Tap(Line r) {
    ASSERT_NE(Cell(r), nullptr);
    Cell(r)->CellButtonReceive_OnClick();
  }
  std::string Detail(Line r) { return Cell(r) ? Cell(r)->detailTxt->text() : "<no cell>"; }

  tovo::UISettingManager* screen = nullptr;
};

TEST_F(SettingScreenTest, TheRowsWithTheirCaptionsValuesAndFrames) {
  struct Expected {
    int id;
    const char* caption;
    const char* frame;
    const char* detail;
  };
  // Listed in list order, since the loop index serves as both row position and table index. Nine
  // rows share six frames: "Music" serves three of them and "Language" two.
  const Expected rows[] = {
      {1, "SOUND", "Sound", "ON"},      {2, "MUSIC", "Music", "ON"}, {3, "LANGUAGE", "Language", "ENGLISH"},
      {4, "RATE", "Rate", ""},          {5, "SHARE", "Share", ""},  {6, "OWN SONGS", "Music", "Beats"},
      {7, "AUDIO OFFSET", "Music", "AUTO 0 ms"},
      {8, "REMINDERS", "Reminders", "OFF"},
      {9, "CONTROLS", "Language", "A D Space"},
  };
  ASSERT_EQ(screen->scroller->NumberOfCells(), 9);
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    if (i == 6) {  // below the fold: the list scrolls to it
      screen->scroller->ScrollToIndex(6, 0.0f, engine::Ease::Linear);
      for (int f = 0; f < 3; ++f) engine.Tick();
    }
    UISettingView* cell = Cell(static_cast<Line>(i));
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(cell->data.has_value());
    EXPECT_EQ(cell->data->id, rows[i].id);
    EXPECT_EQ(cell->nameTxt->text(), rows[i].caption);
    ASSERT_NE(cell->panelImage->sprite(), nullptr);
    EXPECT_EQ(cell->panelImage->sprite()->name, rows[i].frame);
    EXPECT_EQ(cell->detailTxt->text(), rows[i].detail);
  }
  EXPECT_EQ(screen->versionTxt->text(), std::string("Tovo-") + engine::kVersion);
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // the text begins with "Tovo-".
  EXPECT_EQ(screen->versionTxt->text().rfind("Tovo-", 0), 0u);
}

TEST_F(SettingScreenTest, AnUnknownRowNameGetsThePlainFrame) {
  UISettingView* cell = Cell(SOUND);
  // Id 6 belongs to the OWN SONGS row, yet the cell must show "EXTRA", the plain frame and no
  // detail: the look is chosen by name, not by id.
  tovo::SettingData odd{6, "Extra"};
  cell->SetData(&odd);
  EXPECT_EQ(cell->nameTxt->text(), "EXTRA");
  EXPECT_EQ(cell->panelImage->sprite()->name, "Purple");
  EXPECT_EQ(cell->detailTxt->text(), "");
  // Null data must be survived, and the plain frame stays.
  cell->SetData(nullptr);
  EXPECT_EQ(cell->panelImage->sprite()->name, "Purple");
}

TEST_F(SettingScreenTest, SoundRowTogglesAndStoresAtOnce) {
  struct Case {
    int stored, after;
    const char* shown;
  };
  // Only a stored 1 counts as on. 0 becomes 1, 1 becomes 0, and an odd value such as 7 is treated
  // as off, so the tap turns it into 1.
  for (const Case& c : {Case{0, 1, "ON"}, Case{1, 0, "OFF"}, Case{7, 1, "ON"}}) {
    SCOPED_TRACE(c.stored);
    settings->sound = c.stored;
    Tap(SOUND);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("sound", -1), c.after);
    EXPECT_EQ(Detail(SOUND), c.shown) << "the row shows the new value at once";
  }
  const std::string before = Detail(SOUND);
  Tap(SOUND);
  Tap(SOUND);
  EXPECT_EQ(Detail(SOUND), before);
  // Three taps in the loop and two after it.
  EXPECT_EQ(CountLog("Setting 'SOUND' is clicked!"), 5);
}

TEST_F(SettingScreenTest, OwnSongsRowSwitchesBetweenBeatsAndSteadyTempoAndStoresAtOnce) {
  EXPECT_EQ(Detail(OWN_SONGS), "Beats") << "own songs play on their beats unless the player says otherwise";
  Tap(OWN_SONGS);
  EXPECT_EQ(Detail(OWN_SONGS), "Steady tempo");
  EXPECT_FALSE(GameSetting::IsOwnSongsOnBeats());
  // The default of -1 tells a stored 0 apart from a value that was never written.
  EXPECT_EQ(engine::PlayerPrefs::GetInt("ownSongs", -1), 0);
  Tap(OWN_SONGS);
  EXPECT_EQ(Detail(OWN_SONGS), "Beats");
  EXPECT_EQ(engine::PlayerPrefs::GetInt("ownSongs", -1), 1);
  // Read back at the next start; any stored value but 0 means beats.
  engine::PlayerPrefs::SetInt("ownSongs", 0);
  // A second component stands for the next start. No frame runs in between, so the stored value
  // must be read as the component is added, and the static getter must then report it.
  auto* again = engine.scene().Create("GameSetting2")->AddComponent<GameSetting>();
  EXPECT_EQ(again->ownSongs, 0);
  EXPECT_EQ(GameSetting::GetOwnSongsString(), "Steady tempo");
}

TEST_F(SettingScreenTest, MusicRowMutesTheMenuMusicAtOnce) {
  std::vector<bool> told;
  GameSetting::changeMusicHook = [&](bool on) { told.push_back(on); };
  Tap(MUSIC);
  EXPECT_EQ(Detail(MUSIC), "OFF");
  EXPECT_EQ(engine::PlayerPrefs::GetInt("music", -1), 0);
  Tap(MUSIC);
  EXPECT_EQ(Detail(MUSIC), "ON");
  EXPECT_EQ(engine::PlayerPrefs::GetInt("music", -1), 1);
  // The hook gets the new state, once per tap: off first, as music starts on.
  EXPECT_EQ(told, (std::vector<bool>{false, true}));
}

// Reminders while the game is closed are the player's choice: off until turned on, and
// every change schedules or cancels them at once.
TEST_F(SettingScreenTest, RemindersRowIsOffUntilThePlayerTurnsItOn) {
  std::vector<bool> told;
  GameSetting::changeRemindersHook = [&](bool on) { told.push_back(on); };
  EXPECT_FALSE(GameSetting::IsRemindersOn());
  EXPECT_EQ(Detail(REMINDERS), "OFF");
  Tap(REMINDERS);
  EXPECT_EQ(Detail(REMINDERS), "ON");
  EXPECT_EQ(engine::PlayerPrefs::GetInt("reminders", -1), 1);
  Tap(REMINDERS);
  EXPECT_EQ(Detail(REMINDERS), "OFF");
  EXPECT_EQ(engine::PlayerPrefs::GetInt("reminders", -1), 0);
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
  // The hook refers to the local vector and must be gone before that vector is.
  GameSetting::changeRemindersHook = nullptr;
}

// Without a user service manager the desktop cannot show reminders while the game is
// closed: the row tells the player, rather than an "ON" that promises more.
TEST_F(SettingScreenTest, RemindersRowSaysWhenTheyComeOnlyWhileTheGameRuns) {
  GameSetting::changeRemindersHook = [](bool) {};
  // With no desktop timers the "on" text becomes the longer notice; the "off" text is the same
  // both times. The notifier is registered anew for each pass, as its options differ.
  for (bool timers : {false, true}) {
    engine::DesktopNotifier::Options o;
    o.desktopTimers = [timers] { return timers; };
    o.show = [](const std::string&, const std::string&) {};
    engine::PluginHost::Register(std::make_shared<engine::DesktopNotifier>(o));
    Tap(REMINDERS);
    EXPECT_EQ(Detail(REMINDERS), timers ? "ON" : "only while Tovo runs") << timers;
    Tap(REMINDERS);
    EXPECT_EQ(Detail(REMINDERS), "OFF") << timers;
    engine::PluginHost::Unregister(engine::DesktopNotifier::kClassName);
  }
  GameSetting::changeRemindersHook = nullptr;
}

TEST_F(SettingScreenTest, LanguageRowIsComingSoon) {
  // Starting from "fr" makes the effect visible: the tap puts the language back to "en" and stores
  // it.
  settings->language = "fr";
  Tap(LANGUAGE);
  EXPECT_EQ(Toast(), "Coming soon...");
  EXPECT_EQ(engine::PlayerPrefs::GetString("language"), "en");
  EXPECT_EQ(Detail(LANGUAGE), "ENGLISH");
}

TEST_F(SettingScreenTest, RateRowOpensThePromptOrOnceRatedThePage) {
  // Atomic because the opener may run on another thread than the test.
  std::atomic<int> pages{0};
  engine::WebPage::SetOpener([&](const std::string&) {
    ++pages;
    return engine::WebPage::Outcome{true, {}};
  });
  auto* rate = engine.scene().Create("UIRateUs")->AddComponent<tovo::UIRateUs>();
  rate->isAuto = false;  // answered already: the row still opens it
  Tap(RATE);
  EXPECT_TRUE(rate->isShowing);
  EXPECT_EQ(pages, 0);

  // Cleared by hand, so that the later check can only fail if the second tap opened the prompt
  // again.
  rate->isShowing = false;
  engine::PlayerPrefs::SetInt(tovo::UIRateUs::kVotedKey, 1);
  Tap(RATE);
  // Frames must go on for the answer to be picked up; the count only limits the wait, to at least
  // ten seconds of sleeping.
  for (int i = 0; i < 10000 && rate->IsOpeningPage(); ++i) {
    engine.Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(rate->isShowing);
  EXPECT_EQ(pages, 1) << "rated: the row takes the player to the page";
  engine::WebPage::SetOpener(nullptr);
}

TEST_F(SettingScreenTest, ShareTwiceIsOneShareUntilTheScreenOpensAgain) {
  const std::string toast = "Toast: In processing. Please wait a minute.";
  Tap(SHARE);
  // A handle is an index plus a generation. Both staying the same after the second tap proves that
  // the first sequence is still the one running.
  const engine::CoroutineHandle first = screen->shareRoutine;
  EXPECT_TRUE(static_cast<bool>(first));
  Tap(SHARE);
  EXPECT_EQ(CountLog(toast), 2);
  EXPECT_EQ(screen->shareRoutine.generation, first.generation) << "no second sequence";
  EXPECT_EQ(screen->shareRoutine.index, first.index);

  Close();
  EXPECT_FALSE(screen->gameObject()->activeSelf());
  Open();
  EXPECT_FALSE(static_cast<bool>(screen->shareRoutine));
  Tap(SHARE);
  EXPECT_TRUE(static_cast<bool>(screen->shareRoutine));
  // An index may be used again, so a new sequence has to differ in at least one of the two parts.
  EXPECT_FALSE(screen->shareRoutine.index == first.index && screen->shareRoutine.generation == first.generation);
}

TEST_F(SettingScreenTest, DebugButtonFlipsTheDebugSwitch) {
  ASSERT_FALSE(tovo::GameCore::IsDebug);
  screen->DebugBtn_OnClick();
  EXPECT_TRUE(tovo::GameCore::IsDebug);
  EXPECT_EQ(Toast(), "IsDebug: True");
  screen->DebugBtn_OnClick();
  EXPECT_FALSE(tovo::GameCore::IsDebug);
  EXPECT_EQ(Toast(), "IsDebug: False");
}

TEST_F(SettingScreenTest, UnknownRowIsOnlyLogged) {
  const int toasts = Toasts();
  const int clicks = Clicks();
  // The click is counted before or regardless of the name check: an unknown name still adds one
  // click, but no toast.
  screen->CellButtonReceiveClicked(99);
  EXPECT_EQ(CountLog("Setting '99' is not existed!"), 1);
  EXPECT_EQ(Toasts(), toasts);
  EXPECT_EQ(Clicks(), clicks + 1);
}

TEST_F(SettingScreenTest, CloseHidesAtOnceWithAClick) {
  Close();
  EXPECT_FALSE(screen->gameObject()->activeSelf());
  // One click comes from the Open() in SetUp, the other from Close().
  EXPECT_EQ(Clicks(), 2) << "opening and closing both click";
  EXPECT_EQ(UIManager::State(), UIState::NONE) << "the settings never change the screen state";
}

}  // namespace
}  // namespace menutest
