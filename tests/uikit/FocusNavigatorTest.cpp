/*
 * Drives keyboard and gamepad focus over buttons on a canvas. The first part checks the choice of
 * the nearest button as a plain function of rectangles. The rest sends keys through Input, ticks
 * the engine, and reads back which button has the focus, what was clicked and whether the ring
 * shows. An arrow pressed when nothing is focused only places the focus, so a test that wants to
 * move needs one key more, whereas Return places it and presses the button at once.
 */
#include "platform/ui/FocusNavigator.h"

#include <gtest/gtest.h>

#include <string>

#include "UiFixture.h"
#include "platform/ui/CanvasGroup.h"

namespace uitest {
namespace {

using Move = FocusNavigator::Move;

// The nearest button that way: distance along the move plus twice the offset across it.
struct NearestCase {
  const char* what;
  Move move;
  std::vector<Rect> candidates;
  // An index into candidates, or -1 when no button lies that way.
  int expected;
};

class NearestTest : public ::testing::TestWithParam<NearestCase> {};

TEST_P(NearestTest, PicksTheNearestThatWay) {
  const NearestCase& c = GetParam();
  const Rect from{100, 100, 100, 50};  // centre 150, 125
  // For the second case, the near button's centre is 80 down and 150 across, scoring 80 + 2 * 150
  // = 380, so the one 200 straight below wins. In the third, 80 down and 20 across score 120
  // against 300.
  EXPECT_EQ(FocusNavigator::Nearest(from, c.candidates, c.move), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NearestTest,
    ::testing::Values(
        NearestCase{"straight below beats far below", Move::Down, {{100, 400, 100, 50}, {100, 200, 100, 50}}, 1},
        NearestCase{"in line and further beats nearer but far across",
                    Move::Down, {{250, 180, 100, 50}, {100, 300, 100, 50}}, 1},
        NearestCase{"across counts twice: a little off and near beats far in line", Move::Down,
                    {{120, 180, 100, 50}, {100, 400, 100, 50}}, 0},
        NearestCase{"nothing behind the move counts", Move::Up, {{100, 300, 100, 50}}, -1},
        NearestCase{"a button level with the focus is not below it", Move::Down, {{300, 100, 100, 50}}, -1},
        NearestCase{"left takes the one on the left", Move::Left, {{300, 100, 60, 50}, {0, 100, 60, 50}}, 1},
        NearestCase{"right across a row", Move::Right, {{0, 100, 60, 50}, {300, 110, 60, 50}}, 1},
        NearestCase{"no candidates", Move::Right, {}, -1}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

class FocusNavigatorTest : public UiFixture {
 protected:
  FocusNavigatorTest() {
    nav = engine.scene().Create("Focus")->AddComponent<FocusNavigator>();
    // The ring gets a canvas of its own with a high sort order, so it is drawn above the test's
    // buttons and panels.
    ring = RectTransform::Create("Ring", MakeCanvas("RingCanvas", 1000)->rectTransform());
    nav->ring = ring;
  }
  // One tick sees the key down and the next sees it up, so two calls with the same key count as
  // two presses and not as one held key. Shift goes down first, so it is already held in the tick
  // that sees the key.
  void Key(engine::Key k, bool shift = false) {
    if (shift) Input::SetKey(engine::Key::Shift, true);
    Input::SetKey(k, true);
    engine.Tick();
    Input::SetKey(k, false);
    if (shift) Input::SetKey(engine::Key::Shift, false);
    engine.Tick();
  }
  // The name "none" stands for no focus, so no test button may be called that.
  std::string Focused() const { return nav->focused() ? nav->focused()->gameObject()->name() : "none"; }

  FocusNavigator* nav = nullptr;
  RectTransform* ring = nullptr;
};

// A grid of two by two, and what the keys do on it.
TEST_F(FocusNavigatorTest, ArrowsTabAndReturnWorkAGrid) {
  int clicks[4] = {};
  ButtonBox("TopLeft", root, {100, 100, 200, 100}, &clicks[0]);
  ButtonBox("TopRight", root, {400, 100, 200, 100}, &clicks[1]);
  ButtonBox("BottomLeft", root, {100, 400, 200, 100}, &clicks[2]);
  ButtonBox("BottomRight", root, {400, 400, 200, 100}, &clicks[3]);

  struct Step {
    engine::Key key;
    bool shift;
    const char* focused;
  };
  // The first key only shows where the focus is.
  const Step steps[] = {{engine::Key::Down, false, "TopLeft"},     {engine::Key::Down, false, "BottomLeft"},
                        {engine::Key::Right, false, "BottomRight"}, {engine::Key::Up, false, "TopRight"},
                        {engine::Key::Up, false, "TopRight"},       {engine::Key::Tab, false, "BottomLeft"},
                        {engine::Key::Tab, true, "TopRight"},       {engine::Key::PadLeft, false, "TopLeft"},
                        {engine::Key::StickDown, false, "BottomLeft"}};
  // Up from TopRight finds nothing above and stays. Tab ignores the geometry and goes to the next
  // button in order, from TopRight to BottomLeft, and Shift with Tab goes back.
  for (const Step& s : steps) {
    Key(s.key, s.shift);
    EXPECT_EQ(Focused(), s.focused) << "after key " << static_cast<int>(s.key);
  }
  for (engine::Key press : {engine::Key::Return, engine::Key::Space, engine::Key::PadA}) Key(press);
  // The walk ended on BottomLeft, so the three confirming keys each click that button and no
  // other.
  EXPECT_EQ(clicks[2], 3);
  EXPECT_EQ(clicks[0] + clicks[1] + clicks[3], 0);
}

// A panel over the screen keeps the buttons under it out of reach; closing it brings
// the focus back to a button that can be tapped.
TEST_F(FocusNavigatorTest, OnlyButtonsATapCouldReachAreFocused) {
  int under = 0, onPanel = 0, disabled = 0, hidden = 0;
  ButtonBox("Under", root, {100, 100, 200, 100}, &under);
  RectTransform* panel = Box("Panel", root, {0, 0, 720, 1280});
  panel->gameObject()->AddComponent<UIImage>();  // the shade catches every tap
  ButtonBox("OnPanel", panel, {100, 600, 200, 100}, &onPanel);
  ButtonBox("Disabled", panel, {400, 600, 200, 100}, &disabled)->SetInteractable(false);
  ButtonBox("Hidden", panel, {100, 900, 200, 100}, &hidden)->gameObject()->SetActive(false);

  Key(engine::Key::Return);
  // Under was made first, but the panel's image covers it, so the focus starts on the panel.
  EXPECT_EQ(Focused(), "OnPanel");
  EXPECT_EQ(onPanel, 1);
  Key(engine::Key::Up);
  Key(engine::Key::Right);
  EXPECT_EQ(Focused(), "OnPanel");
  // Under is covered, Disabled is not interactable and Hidden is inactive, which leaves OnPanel
  // alone.
  ASSERT_EQ(nav->Candidates().size(), 1u);

  panel->gameObject()->SetActive(false);
  Key(engine::Key::Return);
  EXPECT_EQ(Focused(), "Under");
  // One Return after the panel has closed both moves the focus to Under and clicks it.
  EXPECT_EQ(under, 1);
  EXPECT_EQ(disabled + hidden, 0);
}

// Closing a panel gives the focus back to the button it covered, not to the first one.
TEST_F(FocusNavigatorTest, APanelClosedGivesTheFocusBack) {
  ButtonBox("First", root, {100, 100, 200, 100}, nullptr);
  ButtonBox("Second", root, {100, 400, 200, 100}, nullptr);
  // The first Down shows the focus on First and the second moves it to Second.
  Key(engine::Key::Down);
  Key(engine::Key::Down);
  ASSERT_EQ(Focused(), "Second");
  RectTransform* panel = Box("Panel", root, {0, 0, 720, 1280});
  panel->gameObject()->AddComponent<UIImage>();
  ButtonBox("Close", panel, {500, 1000, 100, 100}, nullptr);
  // Any key makes the navigator notice that its button is now covered; the only one left to take
  // the focus is Close.
  Key(engine::Key::Up);
  EXPECT_EQ(Focused(), "Close");
  panel->gameObject()->SetActive(false);
  // Tab and Shift with Tab undo each other, so the focus ends where it was given back. A restart
  // at First would end on First.
  Key(engine::Key::Tab);
  Key(engine::Key::Tab, true);
  EXPECT_EQ(Focused(), "Second");
}

// Holding a direction walks on after a pause, so a long list needs no hammering of the key.
TEST_F(FocusNavigatorTest, AHeldDirectionWalksOn) {
  for (int i = 0; i < 8; ++i) ButtonBox("Row" + std::to_string(i), root, {100, 50.0f + 150.0f * i, 200, 100}, nullptr);
  Key(engine::Key::Down);  // shows the ring on Row0
  Input::SetKey(engine::Key::Down, true);
  // The press itself moves one row at once; only the repeats wait for the pause.
  engine.Tick();
  EXPECT_EQ(Focused(), "Row1");
  for (int i = 0; i < 12; ++i) engine.Tick();  // 0.2 s: still within the pause
  EXPECT_EQ(Focused(), "Row1");
  for (int i = 0; i < 30; ++i) engine.Tick();  // 0.5 s more: a step every 0.1 s after the pause
  Input::SetKey(engine::Key::Down, false);
  engine.Tick();
  // The key was held for about 0.7 s after its first step, long enough for three repeats: Row1 to
  // Row4.
  EXPECT_EQ(Focused(), "Row4");
  for (int i = 0; i < 30; ++i) engine.Tick();
  EXPECT_EQ(Focused(), "Row4") << "let go, it stays";
}

TEST_F(FocusNavigatorTest, ACanvasGroupThatTakesNoTapsTakesNoFocus) {
  int clicks = 0;
  RectTransform* group = Box("Group", root, {0, 0, 720, 640});
  // The button itself stays interactable; the group above it is what rules it out.
  group->gameObject()->AddComponent<CanvasGroup>()->interactable = false;
  ButtonBox("InGroup", group, {100, 100, 200, 100}, &clicks);
  Key(engine::Key::Return);
  EXPECT_EQ(Focused(), "none");
  EXPECT_EQ(clicks, 0);
}

TEST_F(FocusNavigatorTest, TheScreensDefaultComesFirstAndKeysMoveOnFromIt) {
  ButtonBox("First", root, {100, 100, 200, 100}, nullptr);
  Button* second = ButtonBox("Second", root, {100, 400, 200, 100}, nullptr);
  nav->preferred = [second] { return second; };
  // The first key takes the preferred button, though First was made earlier. The second Up then
  // moves by position, from y 400 to y 100.
  Key(engine::Key::Up);
  EXPECT_EQ(Focused(), "Second");
  Key(engine::Key::Up);
  EXPECT_EQ(Focused(), "First");
}

TEST_F(FocusNavigatorTest, TheRingShowsForKeysAndHidesAtThePointer) {
  ButtonBox("One", root, {100, 100, 200, 100}, nullptr);
  engine.Tick();
  EXPECT_FALSE(ring->gameObject()->activeSelf()) << "nothing pressed yet";
  Key(engine::Key::Down);
  ASSERT_TRUE(ring->gameObject()->activeSelf());
  // Around the button, a margin out.
  const Rect r = ring->GetScreenRect();
  // The ring starts one margin to the left of the button and is wider by a margin on both sides.
  EXPECT_NEAR(r.x, 100 - nav->ringMargin, 0.5f);
  EXPECT_NEAR(r.width, 200 + 2 * nav->ringMargin, 0.5f);
  // This point is outside the button, so it is the pointer itself that hides the ring and not a
  // click.
  Tap({600, 900});
  EXPECT_FALSE(ring->gameObject()->activeSelf());
  Key(engine::Key::PadDown);
  EXPECT_TRUE(ring->gameObject()->activeSelf());
}

TEST_F(FocusNavigatorTest, WhileTheRunHasTheKeysNothingIsFocusedOrPressed) {
  int clicks = 0;
  ButtonBox("Pause", root, {100, 100, 200, 100}, &clicks);
  bool run = true;
  // The callback reads the local flag through a reference, so the change to it below takes effect
  // without setting the callback again.
  nav->suspended = [&run] { return run; };
  Key(engine::Key::Space);
  Key(engine::Key::Return);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(ring->gameObject()->activeSelf());
  run = false;
  // The keys sent during the run were not saved up: this single Return makes the single click.
  Key(engine::Key::Return);
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace uitest
