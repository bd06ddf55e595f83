/*
 * Launches the game with autoplay off, brings it to a screen and presses keys one at a time,
 * checking the focused button, the log and the state after them. The functions that reach a screen
 * build on one another: Ready starts from Menu, Paused and GameOverOffer from Ready, and
 * GameOverResults from GameOverOffer. The table drives one game per case, and its steps share that
 * game, so each key starts from the focus the one before it left. Separate tests cover the keys of
 * a run, the pause panel's hint line and the rebinding of a control.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FlowContent.h"
#include "GameHarness.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/FocusNavigator.h"
#include "platform/ui/RectTransform.h"
#include "gameplay/ControlBindings.h"
#include "platform/render/KeyNames.h"
#include "platform/ui/Text.h"
#include "ui/UIBase.h"
#include "ui/UIControls.h"
#include "ui/UIDeviceHint.h"
#include "ui/UIGameMenu.h"
#include "ui/UIGameOver.h"
#include "ui/UIManager.h"
#include "ui/UIQuitPrompt.h"
#include "ui/UIRateUs.h"
#include "ui/UISettingView.h"
#include "ui/UISongView.h"

namespace flows {
namespace {

using engine::Key;
using tovo::UIState;

// One key of a screen and what it must do: the button focused after it (empty: not
// looked at), a log line it writes (the start of one; empty: none looked for), the state
// it leads to.
struct Step {
  Key key;
  std::string focus;
  std::string log;
  std::optional<UIState> state;
};

struct ScreenCase {
  const char* screen;
  // Brings the game to the screen; false when it could not.
  std::function<bool(GameHarness&)> reach;
  // Pressed in order on one running game, so leaving out or moving a step changes what the later
  // ones should expect.
  std::vector<Step> steps;
};

// Gives the name the steps compare with: "none" without a navigator or a focused button,
// "CloseButton" for a button outside any row, "Frame of SOUND" for one inside a settings row. Rows
// repeat the same button names, so the bare name would not tell them apart.
std::string Focused(GameHarness& h) {
  const engine::Button* b = h.scene().focus ? h.scene().focus->focused() : nullptr;
  if (!b) return "none";
  // A song row's buttons are told apart by the song.
  for (const engine::Transform* t = b->transform(); t; t = t->parent()) {
    // The climb starts at the button itself and stops at the nearest row that has data; a row
    // without data is passed over and the climb goes on.
    if (auto* cell = t->gameObject()->GetComponent<tovo::UISongView>(); cell && cell->data) {
      return b->gameObject()->name() + " of " + cell->data->code;
    }
    if (auto* row = t->gameObject()->GetComponent<tovo::UISettingView>(); row && row->data) {
      return b->gameObject()->name() + " of " + row->data->name;
    }
  }
  return b->gameObject()->name();
}

// Claims the daily reward before waiting for the bare menu, because the reward panel opens by
// itself and would otherwise cover the menu while a test presses its keys.
bool Menu(GameHarness& h) {
  if (!h.RunUntilState(UIState::IDLE, 3.0)) return false;
  h.ClaimDailyReward();
  return h.RunUntil([] { return tovo::UIManager::IsMenuBare(); }, 3.0);
}

// The daily reward opens by itself a few seconds after the first launch of a day.
bool DailyReward(GameHarness& h) {
  // Looks the panel up on every call, since it may not be found yet. It counts as up once it has
  // come down to y 0, with 0.001 allowed for rounding. Menu is not used here because it would
  // claim the reward this case is about.
  auto up = [&h] {
    engine::GameObject* panel = h.engine().scene().Find("UIDailyReward");
    const tovo::UIBase* base = panel ? panel->GetComponent<tovo::UIBase>() : nullptr;
    return base && base->rect && base->rect->anchoredPosition().y <= 0.001f;
  };
  return h.RunUntilState(UIState::IDLE, 3.0) && h.RunUntil(up, 5.0);
}

// A panel the player opened with a tap on the menu.
bool Opened(GameHarness& h, const char* button) {
  if (!Menu(h)) return false;
  engine::Button* b = GameHarness::FindButton(h.engine().scene().Find("Canvas"), button);
  if (!b || !h.Tap(b)) return false;
  // Gives the panel a second of game time after the tap. Only the tap is checked here; that the
  // right panel opened shows in the steps that follow.
  h.RunFor(1.0);
  return true;
}
bool Settings(GameHarness& h) { return Opened(h, "SettingButton"); }
bool Gifts(GameHarness& h) { return Opened(h, "GiftButton"); }

bool RatePrompt(GameHarness& h) {
  if (!Menu(h)) return false;
  // Opened directly instead of by a tap, so unlike Opened this one checks that the panel is really
  // showing.
  tovo::UIRateUs::DOShow(-1);
  h.RunFor(1.0);
  return tovo::UIRateUs::instance && tovo::UIRateUs::instance->isShowing;
}

bool QuitQuestion(GameHarness& h) {
  if (!Menu(h)) return false;
  // On the bare menu the back key asks about quitting, so Menu has to succeed first: with another
  // panel open, Escape would close that one.
  h.PressKey(Key::Escape);
  return tovo::UIQuitPrompt::instance && tovo::UIQuitPrompt::instance->IsShowing();
}

// Waiting for the take-off, with nothing steering.
bool Ready(GameHarness& h) {
  // The loading panel must be gone before this returns, so that the next key reaches the waiting
  // run.
  return Menu(h) && h.PlaySong(FlowContent::kFirst) && h.RunUntil([&h] { return !h.LoadingVisible(); }, 3.0);
}

bool Paused(GameHarness& h) {
  if (!Ready(h)) return false;
  // Space takes off, and the half second lets the run get going before Escape pauses it. Pausing
  // by key rather than by tap matters to the cases that use this, since the focus ring is then
  // already showing.
  h.PressKey(Key::Space);
  h.RunFor(0.5);
  h.PressKey(Key::Escape);
  return h.State() == UIState::PAUSE;
}

bool GameOverOffer(GameHarness& h) {
  if (!Ready(h)) return false;
  // Takes off and then leaves the controls alone; with autoplay off the run ends by itself, for
  // which it has 15 game seconds. The comma expression at the end runs another half second only
  // when both waits succeeded, and yields true to keep the chain a bool.
  h.PressKey(Key::PadA);
  return h.RunUntilState(UIState::GAMEOVER, 15.0) &&
         h.RunUntil([] { return tovo::UIManager::instance->uiGameOver->IsOfferOpen(); }, 3.0) && (h.RunFor(0.5), true);
}

bool GameOverResults(GameHarness& h) {
  if (!GameOverOffer(h)) return false;
  // No key is pressed: the continue offer is left to run out, within 10 game seconds, and the
  // results get one more second.
  return h.RunUntil([] { return !tovo::UIManager::instance->uiGameOver->IsOfferOpen(); }, 10.0) &&
         (h.RunFor(1.0), true);
}

// Must match what Focused builds for a song row, so a change to that format has to be made here
// too.
const std::string kPlayFirst = std::string("PlayButton of ") + FlowContent::kFirst;

class KeyNavigationTest : public ::testing::TestWithParam<ScreenCase> {
 protected:
  // The options are filled in by a lambda called on the spot, because the harness takes them when
  // it is constructed. Autoplay is off so that nothing but the test's own input steers. The
  // fixture is made anew for each case, so no case sees the focus or progress of another.
  GameHarness h{[] {
    GameHarness::Options o;
    o.autoplay = false;
    return o;
  }()};
};

TEST_P(KeyNavigationTest, KeysMoveTheFocusAndPressWhatItIsOn) {
  const ScreenCase& c = GetParam();
  h.Launch();
  // An assertion, not an expectation: without the screen, each step would fail for the same reason
  // and hide the cause.
  ASSERT_TRUE(c.reach(h)) << c.screen << "\n" << h.Describe();
  int n = 0;
  for (const Step& s : c.steps) {
    ++n;
    h.PressKey(s.key);
    // Both waits come before the checks and end early once satisfied, after 5 game seconds at
    // most. Their results are dropped on purpose, as the expectations below report a timeout
    // together with the state of the game.
    if (!s.log.empty()) h.RunUntil([&] { return h.LogCount(s.log) > 0; }, 5.0);
    if (s.state) h.RunUntilState(*s.state, 5.0);
    // Counted from 1, so a failure reads like "menu, key 2". The trace lasts to the end of this
    // pass of the loop.
    SCOPED_TRACE(std::string(c.screen) + ", key " + std::to_string(n));
    if (!s.focus.empty()) {
      // Expectations let the remaining keys be pressed after a mismatch, so one wrong move may
      // show up again in the steps after it.
      EXPECT_EQ(Focused(h), s.focus) << h.Describe();
    }
    if (!s.log.empty()) {
      EXPECT_GT(h.LogCount(s.log), 0) << s.log << "\n" << h.Describe();
    }
    if (s.state) {
      EXPECT_EQ(h.State(), *s.state) << h.Describe();
    }
  }
}

// In each step an empty string or {} leaves that check out. In the first case Down shows the ring
// on the first song's PlayButton, Left and Right go to its MusicButton and back, Down and Up visit
// the second song, and Return presses Play and must lead to LOADINGGAME.
INSTANTIATE_TEST_SUITE_P(
    Screens, KeyNavigationTest,
    ::testing::Values(
        // The first key shows the focus where the screen puts it; the next ones move it.
        ScreenCase{"menu",
                   Menu,
                   {{Key::Down, kPlayFirst, "", {}},
                    {Key::Left, std::string("MusicButton of ") + FlowContent::kFirst, "", {}},
                    {Key::Right, kPlayFirst, "", {}},
                    {Key::Down, "PlayButton of " + std::string(FlowContent::kSecond), "", {}},
                    {Key::Up, kPlayFirst, "", {}},
                    {Key::Return, "", std::string("Button Play of '") + FlowContent::kFirst + "'",
                     UIState::LOADINGGAME}}},
        ScreenCase{"menu by pad",
                   Menu,
                   {{Key::PadDown, kPlayFirst, "", {}},
                    {Key::StickDown, "PlayButton of " + std::string(FlowContent::kSecond), "", {}},
                    {Key::PadUp, kPlayFirst, "", {}},
                    {Key::PadA, "", std::string("Button Play of '") + FlowContent::kFirst + "'",
                     UIState::LOADINGGAME}}},
        ScreenCase{"daily reward", DailyReward, {{Key::Return, "", "Daily reward: day 1 claimed", {}}}},
        // Opened by a tap, the ring shows at the first key, on the reading order's first.
        ScreenCase{"settings",
                   Settings,
                   {{Key::Down, "CloseButton", "", {}},
                    {Key::Down, "Frame of SOUND", "", {}},
                    {Key::Down, "Frame of MUSIC", "", {}},
                    {Key::Return, "", "Setting 'MUSIC' is clicked!", {}},
                    {Key::Escape, "", "Back key: closes settings", {}}}},
        // The rows below the fold come up as the focus walks down to them.
        ScreenCase{"settings, the rows below",
                   Settings,
                   {{Key::Down, "CloseButton", "", {}},
                    {Key::Down, "Frame of SOUND", "", {}},
                    {Key::Down, "", "", {}},
                    {Key::Down, "", "", {}},
                    {Key::Down, "", "", {}},
                    {Key::Down, "Frame of SHARE", "", {}},
                    {Key::Down, "Frame of Own songs", "", {}},
                    {Key::Down, "Frame of Audio offset", "", {}},
                    {Key::Down, "Frame of REMINDERS", "", {}},
                    {Key::Down, "Frame of Controls", "", {}},
                    {Key::Down, "DebugButton", "", {}},
                    {Key::Up, "Frame of Controls", "", {}},
                    {Key::Return, "", "Setting 'Controls' is clicked!", {}}}},
        // Tab goes through them in reading order, the rows below the fold too.
        ScreenCase{"settings by Tab",
                   Settings,
                   {{Key::Tab, "CloseButton", "", {}},
                    {Key::Tab, "Frame of SOUND", "", {}},
                    {Key::Tab, "Frame of MUSIC", "", {}},
                    {Key::Tab, "Frame of LANGUAGE", "", {}},
                    {Key::Tab, "Frame of RATE", "", {}},
                    {Key::Tab, "Frame of SHARE", "", {}},
                    {Key::Tab, "Frame of Own songs", "", {}},
                    {Key::Tab, "Frame of Audio offset", "", {}},
                    {Key::Tab, "Frame of REMINDERS", "", {}},
                    {Key::Tab, "Frame of Controls", "", {}},
                    {Key::Tab, "DebugButton", "", {}},
                    {Key::Tab, "CloseButton", "", {}}}},
        ScreenCase{"gifts", Gifts, {{Key::PadDown, "", "", {}}, {Key::PadB, "", "Back key: closes gifts", {}}}},
        ScreenCase{"rate prompt",
                   RatePrompt,
                   {{Key::Down, "LaterButton", "", {}}, {Key::Escape, "", "Back key: closes rate prompt", {}}}},
        ScreenCase{"quit question",
                   QuitQuestion,
                   {{Key::Down, "QuitButton", "", {}},
                    {Key::Right, "CancelButton", "", {}},
                    {Key::Left, "QuitButton", "", {}},
                    {Key::Return, "", "Quit: the player asked to leave", {}}}},
        ScreenCase{"quit question, cancelled",
                   QuitQuestion,
                   {{Key::Tab, "QuitButton", "", {}},
                    {Key::Tab, "CancelButton", "", {}},
                    {Key::Space, "", "", UIState::IDLE}}},
        ScreenCase{"quit question, back",
                   QuitQuestion,
                   {{Key::PadB, "", "Back key: closes quit question", UIState::IDLE}}},
        ScreenCase{"pause",
                   Paused,
                   // Escape paused it, so the ring shows already and the first key moves it.
                   {{Key::Down, "RestartButton", "", {}},
                    {Key::Down, "MenuButton", "", {}},
                    {Key::Up, "RestartButton", "", {}},
                    {Key::Up, "ResumeButton", "", {}},
                    {Key::Return, "", "Run resumed", UIState::PLAY}}},
        ScreenCase{"pause by pad",
                   Paused,
                   {{Key::PadStart, "", "Run resumed", UIState::PLAY},
                    {Key::PadStart, "", "", UIState::PAUSE},
                    {Key::PadA, "", "", {}}}},
        ScreenCase{"game over, while the continue is offered",
                   GameOverOffer,
                   {{Key::Down, "AdsButton", "", {}}, {Key::Escape, "", "Back key: closes game over", UIState::INIT}}},
        ScreenCase{"game over, the offer gone",
                   GameOverResults,
                   {{Key::Return, "", "", UIState::RESTART}}},
        ScreenCase{"game over, by pad",
                   GameOverResults,
                   {{Key::PadB, "", "Back key: closes game over", UIState::INIT}}}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so the rest is dropped: "quit
      // question, back" becomes "quitquestionback". Two screens that differ only in spaces or
      // punctuation would get the same name, which gtest refuses.
      std::string name;
      for (const char* p = info.param.screen; *p; ++p) {
        // The cast is needed because isalnum is undefined for negative char values.
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      }
      return name;
    });

// Take-off and steering keys during the run belong to the run: nothing on the HUD is pressed.
TEST(KeyNavigationRunTest, TheRunKeepsItsKeys) {
  GameHarness h{[] {
    GameHarness::Options o;
    o.autoplay = false;
    return o;
  }()};
  h.Launch();
  ASSERT_TRUE(Ready(h));
  // The start hint speaks of what the player's hands are on.
  const engine::Text* hint = tovo::UIManager::instance->uiGameMenu->hintTxt;
  EXPECT_EQ(hint->text(), tovo::UIGameMenu::kHint) << "the menu was tapped";
  h.PressKey(Key::PadDown);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test and
  // the rest of the hint is free to change.
  EXPECT_EQ(hint->text().rfind("Press A to start", 0), 0u) << hint->text();
  h.PressKey(Key::Down);
  EXPECT_EQ(hint->text().rfind("Press Space to start", 0), 0u) << hint->text();
  // The direction keys changed the hint but must not have put the ring on a HUD button, or the
  // next Space could press it.
  EXPECT_EQ(Focused(h), "none");
  h.PressKey(Key::Space);
  ASSERT_EQ(h.State(), UIState::PLAY);
  // Return and the pad's A press the focused button on other screens, so here they must neither
  // change the state nor bring up a focus.
  h.PressKey(Key::Return);
  h.PressKey(Key::PadA);
  EXPECT_EQ(h.State(), UIState::PLAY) << h.Describe();
  EXPECT_EQ(Focused(h), "none");
}

// The pause panel's how-to line speaks of the keys, then of the pad, and says nothing to a pointer.
TEST(KeyNavigationRunTest, ThePausePanelsHowToFollowsTheHands) {
  GameHarness h{[] {
    GameHarness::Options o;
    o.autoplay = false;
    return o;
  }()};
  h.Launch();
  ASSERT_TRUE(Paused(h));
  engine::GameObject* pause = h.engine().scene().Find("UIPause");
  ASSERT_NE(pause, nullptr);
  const tovo::UIDeviceHint* hint = nullptr;
  // A std::function, since the lambda calls itself to go through the whole panel. Should there be
  // several hints, the last one visited is kept.
  std::function<void(engine::GameObject*)> find = [&](engine::GameObject* o) {
    if (auto* c = o->GetComponent<tovo::UIDeviceHint>()) hint = c;
    for (engine::Transform* t : o->transform()->children()) find(t->gameObject());
  };
  find(pause);
  ASSERT_NE(hint, nullptr);
  h.Tick();
  // Escape paused the run, so the keyboard is the device last used.
  EXPECT_EQ(hint->text->text(), hint->keys);
  h.PressKey(Key::PadUp);
  EXPECT_EQ(hint->text->text(), hint->pad);
  // The tap makes the pointer the last device, and the line goes empty.
  ASSERT_TRUE(h.Tap(GameHarness::FindButton(pause, "RestartButton")));
  EXPECT_EQ(hint->text->text(), "");
}

// Settings → Controls by keys alone: a key bound by pressing it, the screens' own keys
// refused, Escape keeping the old key without closing the panel, the defaults back.
TEST(KeyNavigationControlsTest, TheNextKeyIsBoundAndEscapeKeepsTheOldOne) {
  GameHarness h{[] {
    GameHarness::Options o;
    o.autoplay = false;
    return o;
  }()};
  h.Launch();
  ASSERT_TRUE(Settings(h));
  auto walkTo = [&h](const std::string& target) {
    // Stops at the target or after 16 presses, so a button that cannot be reached fails the test
    // instead of looping forever. From freshly opened settings "Frame of Controls" takes 10
    // presses, the first only showing the ring on CloseButton.
    for (int i = 0; i < 16 && Focused(h) != target; ++i) h.PressKey(Key::Down);
    return Focused(h) == target;
  };
  ASSERT_TRUE(walkTo("Frame of Controls")) << Focused(h);
  h.PressKey(Key::Return);
  h.RunFor(0.5);
  tovo::UIControls* panel = tovo::UIControls::instance;
  ASSERT_TRUE(panel && panel->IsShowing());
  ASSERT_TRUE(walkTo("SteerLeftButton")) << Focused(h);

  h.PressKey(Key::Return);
  ASSERT_TRUE(panel->waiting());
  h.PressKey(Key::Return);  // the screens' own key: refused, and not a press either
  // Still waiting shows that Return was neither bound nor taken as a second press of the focused
  // button.
  EXPECT_TRUE(panel->waiting());
  EXPECT_NE(panel->statusTxt->text().find("works the screens"), std::string::npos) << panel->statusTxt->text();
  // Set as a raw scancode, because bindings are stored by scancode. It is held for one frame and
  // released for the next, so that it is not still down in the later steps.
  engine::Input::SetScancode(20, true);  // the key in the place of Q
  h.Tick();
  engine::Input::SetScancode(20, false);
  h.Tick();
  EXPECT_FALSE(panel->waiting());
  EXPECT_EQ(tovo::ControlBindings::Get(tovo::ControlBindings::Action::SteerLeft), 20);
  // Steer left is the first number. Only that one differs from the defaults checked at the end,
  // 4,7,44, so binding one action left the other two alone.
  EXPECT_EQ(h.Durable()[tovo::ControlBindings::kKey], "20,7,44") << "kept at once";
  EXPECT_EQ(Focused(h), "SteerLeftButton");

  h.PressKey(Key::Return);
  ASSERT_TRUE(panel->waiting());
  h.PressKey(Key::Escape);
  EXPECT_FALSE(panel->waiting());
  EXPECT_TRUE(panel->IsShowing()) << "Escape only kept the old key";
  EXPECT_EQ(tovo::ControlBindings::Get(tovo::ControlBindings::Action::SteerLeft), 20);

  // Nothing is waiting for a key any more, so the same Escape that kept the old key a moment ago
  // now closes the panel.
  h.PressKey(Key::Escape);
  h.RunFor(0.5);
  EXPECT_FALSE(panel->IsShowing());
  EXPECT_EQ(Focused(h), "Frame of Controls") << "back on the row that opened the panel";

  // The focus came back to the Controls row, so Return opens the panel again without another walk.
  h.PressKey(Key::Return);
  h.RunFor(0.5);
  ASSERT_TRUE(walkTo("RestoreButton")) << Focused(h);
  h.PressKey(Key::Return);
  EXPECT_EQ(tovo::ControlBindings::Get(tovo::ControlBindings::Action::SteerLeft), engine::Scancode::A);
  // The restored defaults must reach the durable store as well, not just the bindings in memory.
  EXPECT_EQ(h.Durable()[tovo::ControlBindings::kKey], "4,7,44");
}

}  // namespace
}  // namespace flows
