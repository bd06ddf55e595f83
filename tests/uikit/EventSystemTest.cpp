/*
 * Drives the event system with simulated touches and checks who receives them. A press goes to the
 * topmost element that catches it, then up through its parents to the first one that handles that
 * kind of event; a press nobody catches goes to the fallback handler, here a recorder standing in
 * for the touch panel. Tests therefore look at two things: the click counters of the buttons and
 * the recorder's log, where an empty log means that the UI kept the touch.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"

namespace uitest {
namespace {

using Log = std::vector<std::string>;

// The touch panel: takes whatever the screens do not.
class EventSystemTest : public UiFixture {
 protected:
  EventSystemTest() {
    panel = engine.scene().Create("touch panel")->AddComponent<PointerRecorder>();
    events->SetFallbackHandler(panel);
  }
  PointerRecorder* panel = nullptr;
};

TEST_F(EventSystemTest, TheTopmostElementTakesThePress) {
  int below = 0, above = 0;
  ButtonBox("below", root, {100, 100, 200, 200}, &below);
  ButtonBox("above", root, {150, 150, 200, 200}, &above);  // later sibling: drawn on top
  // The point lies in both boxes, which overlap from 150 to 300 on each axis, so only the drawing
  // order decides.
  Tap({200, 200});
  EXPECT_EQ(above, 1);
  EXPECT_EQ(below, 0);
  Tap({120, 120});  // only the lower one is here
  EXPECT_EQ(below, 1);
  EXPECT_TRUE(panel->log.empty());
}

TEST_F(EventSystemTest, WhatNoCanvasCatchesGoesToTheTouchPanel) {
  int clicks = 0;
  ButtonBox("button", root, {0, 0, 100, 100}, &clicks);
  Text* label = Box("score label", root, {300, 300, 200, 100})->gameObject()->AddComponent<Text>();
  label->SetText("12");

  Drag({400, 350}, {400, 250}, 4);  // over a label, which catches nothing
  // The 100 pixel drag runs in 4 steps of 25, and the first step already passes the threshold, so
  // begin and a drag come together. The drag ends with up and then end, without a click.
  EXPECT_EQ(panel->log, (Log{"down", "begin", "drag", "drag", "drag", "drag", "up", "end"}));
  EXPECT_NEAR(panel->last.position.y, 250, 1e-3);
  EXPECT_EQ(clicks, 0);

  panel->log.clear();
  ImageBox("backdrop", root, {0, 500, 720, 200});  // an image catches, even with no handler above it
  Tap({360, 600});
  EXPECT_TRUE(panel->log.empty());
}

TEST_F(EventSystemTest, TheTouchPanelSeesDownUpAndDragsOnceTheThresholdIsPassed) {
  Press({300, 800});
  MoveTo({300, 795});  // 5 pixels: still a press
  EXPECT_EQ(panel->log, (Log{"down"}));
  MoveTo({300, 788});
  EXPECT_EQ(panel->log, (Log{"down", "begin", "drag"}));
  // The delta counts from the previous position, 788 - 795 = -7, not from the press at 800, even
  // though the first move was not reported as a drag.
  EXPECT_NEAR(panel->last.delta.y, -7, 1e-3) << "deltas are y down";
  EXPECT_NEAR(panel->last.pressPosition.y, 800, 1e-3);
  Release({300, 788});
  EXPECT_EQ(panel->log, (Log{"down", "begin", "drag", "up", "end"}));

  panel->log.clear();
  Tap({300, 800});
  EXPECT_EQ(panel->log, (Log{"down", "up", "click"}));
}

TEST_F(EventSystemTest, InactiveAndPassThroughElementsDoNotCatch) {
  int clicks = 0;
  Button* b = ButtonBox("hidden button", root, {0, 0, 200, 200}, &clicks);
  b->gameObject()->SetActive(false);
  Tap({100, 100});
  EXPECT_EQ(clicks, 0);
  // The three entries are down, up and click, a full tap.
  EXPECT_EQ(panel->log.size(), 3u) << "the touch panel got it instead";

  // A faded-out toast that lets touches through.
  panel->log.clear();
  b->gameObject()->SetActive(true);
  CanvasGroup* g = b->gameObject()->AddComponent<CanvasGroup>();
  g->SetAlpha(0);
  g->blocksRaycasts = false;
  Tap({100, 100});
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(panel->log.size(), 3u);

  // Invisible but still blocking: an alpha of 0 alone does not let touches through.
  panel->log.clear();
  g->blocksRaycasts = true;
  Tap({100, 100});
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(panel->log.empty());
}

struct ClickCase {
  const char* name;
  Vector2 down, up;
  int clicks;
};

TEST_F(EventSystemTest, AButtonClicksOnlyForADownAndUpInsideIt) {
  const ClickCase cases[] = {
      {"down and up inside", {150, 150}, {180, 160}, 1},
      {"released outside", {150, 150}, {400, 150}, 0},
      {"pressed outside, released inside", {400, 150}, {150, 150}, 0},
  };
  int clicks = 0;
  ButtonBox("button", root, {100, 100, 100, 100}, &clicks);
  for (const ClickCase& c : cases) {
    // The counter is cleared for each case, so a click in one case does not spoil the next.
    clicks = 0;
    Press(c.down);
    Release(c.up);
    EXPECT_EQ(clicks, c.clicks) << c.name;
  }
}

TEST_F(EventSystemTest, DisabledButtonsDoNotClickButStillCatch) {
  int clicks = 0;
  Button* b = ButtonBox("button", root, {100, 100, 100, 100}, &clicks);
  b->SetInteractable(false);
  Tap({150, 150});
  EXPECT_EQ(clicks, 0);
  // A disabled button still swallows the touch, so a tap on it does not reach the game behind.
  EXPECT_TRUE(panel->log.empty());

  b->SetInteractable(true);
  // The button itself is enabled again here, so only the group on its parent can be what stops the
  // click.
  RectTransform* group = b->rectTransform()->parentRect();
  group->gameObject()->AddComponent<CanvasGroup>()->interactable = false;
  EXPECT_FALSE(b->IsInteractable());
  Tap({150, 150});
  EXPECT_EQ(clicks, 0) << "a group above can turn the button off";
}

TEST_F(EventSystemTest, AnOverlayCanvasBlocksWhatLiesBelow) {
  int clicks = 0;
  ButtonBox("menu button", root, {100, 100, 100, 100}, &clicks);
  // The 5 is the sorting order, which puts this canvas above the one that holds the menu button.
  UICanvas* overlay = MakeCanvas("overlay", 5);
  UIImage* backdrop = ImageBox("backdrop", overlay->rectTransform(), {0, 0, 720, 1280});
  // A see-through image catches as well as a solid one, so the menu stays out of reach across the
  // whole backdrop.
  backdrop->SetAlpha(0.3f);
  Tap({150, 150});
  Tap({500, 900});
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(panel->log.empty());

  // A modal canvas with only a small card still keeps everything else from being touched.
  backdrop->gameObject()->SetActive(false);
  int cardClicks = 0;
  ButtonBox("card", overlay->rectTransform(), {300, 500, 100, 100}, &cardClicks);
  // With the backdrop gone, only this flag keeps taps beside the card from falling through to the
  // menu or the touch panel.
  overlay->blocksLowerCanvases = true;
  Tap({150, 150});
  Tap({500, 900});
  Tap({350, 550});
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(panel->log.empty());
  EXPECT_EQ(cardClicks, 1);

  overlay->gameObject()->SetActive(false);
  Tap({150, 150});
  EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, BlockAllSwallowsEverythingAndEndsAPressInProgress) {
  int clicks = 0;
  Button* b = ButtonBox("button", root, {100, 100, 100, 100}, &clicks);
  Press({150, 150});
  EXPECT_TRUE(b->IsPressed());
  // Blocking starts while the button is held. The release must free the button without clicking
  // it, or it would stay pressed for good.
  events->blockAll = true;
  Release({150, 150});
  EXPECT_FALSE(b->IsPressed()) << "the held press was let go";
  Tap({150, 150});
  Tap({500, 900});
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(panel->log.empty());
  events->blockAll = false;
  // A tap afterwards clicks normally, so no trace of the interrupted press is left.
  Tap({150, 150});
  EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, AButtonThatHidesItsPanelOnClickIsSafe) {
  RectTransform* screen = Box("screen", root, {0, 0, 720, 1280});
  int clicks = 0;
  Button* b = ButtonBox("close", screen, {100, 100, 100, 100}, &clicks);
  // The handler switches off the button's own parent while the click is still being delivered.
  b->onClick.Subscribe([screen] { screen->gameObject()->SetActive(false); });
  Tap({150, 150});
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(screen->gameObject()->activeSelf());

  // A press whose element goes away before the release.
  screen->gameObject()->SetActive(true);
  Press({150, 150});
  engine.scene().Destroy(screen->gameObject());
  // The tick lets the destruction take effect between press and release. From here on, screen and
  // b must not be used.
  engine.Tick();
  Release({150, 150});
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(panel->log.empty()) << "the release belonged to the gone button";
}

TEST_F(EventSystemTest, HandlersBubbleUpToTheFirstParentThatTakesTheEvent) {
  RectTransform* holder = Box("scroller", root, {0, 0, 720, 600});
  PointerRecorder* scroller = holder->gameObject()->AddComponent<PointerRecorder>();
  int clicks = 0;
  Button* b = ButtonBox("row button", holder, {100, 100, 200, 80}, &clicks);

  // The drag starts on the button and moves up 80 pixels in steps of 20. Once it begins, the
  // button loses its press and the scroller gets the drag.
  Drag({150, 140}, {150, 60}, 4);
  EXPECT_EQ(clicks, 0) << "a press that became a drag does not click";
  EXPECT_FALSE(b->IsPressed());
  ASSERT_FALSE(scroller->log.empty());
  // The log starts with begin and not down, because the press was already taken by the button
  // below the scroller.
  EXPECT_EQ(scroller->log.front(), "begin") << "the button takes the press, its parent the drag";
  EXPECT_EQ(scroller->log.back(), "end");

  scroller->log.clear();
  // The button does not handle the wheel, so that event also climbs to the scroller.
  Wheel({150, 140}, -1);
  EXPECT_EQ(scroller->log, (Log{"scroll"}));
  EXPECT_EQ(scroller->last.scrollDelta.y, -1);

  Tap({150, 140});
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace uitest
