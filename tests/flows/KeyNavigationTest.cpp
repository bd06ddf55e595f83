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
#include "ui/UIBase.h"
#include "ui/UIGameOver.h"
#include "ui/UIManager.h"
#include "ui/UIQuitPrompt.h"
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
  std::vector<Step> steps;
};

std::string Focused(GameHarness& h) {
  const engine::Button* b = h.scene().focus ? h.scene().focus->focused() : nullptr;
  if (!b) return "none";
  // A song row's buttons are told apart by the song.
  for (const engine::Transform* t = b->transform(); t; t = t->parent()) {
    if (auto* cell = t->gameObject()->GetComponent<tovo::UISongView>(); cell && cell->data) {
      return b->gameObject()->name() + " of " + cell->data->code;
    }
  }
  return b->gameObject()->name();
}

bool Menu(GameHarness& h) {
  if (!h.RunUntilState(UIState::IDLE, 3.0)) return false;
  h.ClaimDailyReward();
  return h.RunUntil([] { return tovo::UIManager::IsMenuBare(); }, 3.0);
}

// The daily reward opens by itself a few seconds after the first launch of a day.
bool DailyReward(GameHarness& h) {
  auto up = [&h] {
    engine::GameObject* panel = h.engine().scene().Find("UIDailyReward");
    const tovo::UIBase* base = panel ? panel->GetComponent<tovo::UIBase>() : nullptr;
    return base && base->rect && base->rect->anchoredPosition().y <= 0.001f;
  };
  return h.RunUntilState(UIState::IDLE, 3.0) && h.RunUntil(up, 5.0);
}

bool QuitQuestion(GameHarness& h) {
  if (!Menu(h)) return false;
  h.PressKey(Key::Escape);
  return tovo::UIQuitPrompt::instance && tovo::UIQuitPrompt::instance->IsShowing();
}

// Waiting for the take-off, with nothing steering.
bool Ready(GameHarness& h) {
  return Menu(h) && h.PlaySong(FlowContent::kFirst) && h.RunUntil([&h] { return !h.LoadingVisible(); }, 3.0);
}

bool Paused(GameHarness& h) {
  if (!Ready(h)) return false;
  h.PressKey(Key::Space);
  h.RunFor(0.5);
  h.PressKey(Key::Escape);
  return h.State() == UIState::PAUSE;
}

bool GameOverOffer(GameHarness& h) {
  if (!Ready(h)) return false;
  h.PressKey(Key::PadA);
  return h.RunUntilState(UIState::GAMEOVER, 15.0) &&
         h.RunUntil([] { return tovo::UIManager::instance->uiGameOver->IsOfferOpen(); }, 3.0) && (h.RunFor(0.5), true);
}

bool GameOverResults(GameHarness& h) {
  if (!GameOverOffer(h)) return false;
  return h.RunUntil([] { return !tovo::UIManager::instance->uiGameOver->IsOfferOpen(); }, 10.0) &&
         (h.RunFor(1.0), true);
}

const std::string kPlayFirst = std::string("PlayButton of ") + FlowContent::kFirst;

class KeyNavigationTest : public ::testing::TestWithParam<ScreenCase> {
 protected:
  GameHarness h{[] {
    GameHarness::Options o;
    o.autoplay = false;
    return o;
  }()};
};

TEST_P(KeyNavigationTest, KeysMoveTheFocusAndPressWhatItIsOn) {
  const ScreenCase& c = GetParam();
  h.Launch();
  ASSERT_TRUE(c.reach(h)) << c.screen << "\n" << h.Describe();
  int n = 0;
  for (const Step& s : c.steps) {
    ++n;
    h.PressKey(s.key);
    if (!s.log.empty()) h.RunUntil([&] { return h.LogCount(s.log) > 0; }, 5.0);
    if (s.state) h.RunUntilState(*s.state, 5.0);
    SCOPED_TRACE(std::string(c.screen) + ", key " + std::to_string(n));
    if (!s.focus.empty()) {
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
      std::string name;
      for (const char* p = info.param.screen; *p; ++p) {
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
  h.PressKey(Key::Down);
  EXPECT_EQ(Focused(h), "none");
  h.PressKey(Key::Space);
  ASSERT_EQ(h.State(), UIState::PLAY);
  h.PressKey(Key::Return);
  h.PressKey(Key::PadA);
  EXPECT_EQ(h.State(), UIState::PLAY) << h.Describe();
  EXPECT_EQ(Focused(h), "none");
}

}  // namespace
}  // namespace flows
