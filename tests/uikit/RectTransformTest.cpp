/*
 * Checks how anchors, pivot, offset and size delta turn into a rectangle on the 720×1280 canvas,
 * and how parents and transforms carry over to the elements below them. Layout values are given y
 * up from the parent's bottom-left corner, while screen results are y down from the top-left, so
 * many expected numbers flip between the two. Rectangles are read straight after a change, with no
 * frame run in between.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/ui/RectTransform.h"

namespace uitest {
namespace {

// Takes the case name because table rows share the same assertion lines; without it a failure
// would not tell which row broke.
void ExpectRect(const Rect& got, const Rect& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-3) << what;
  EXPECT_NEAR(got.y, want.y, 1e-3) << what;
  EXPECT_NEAR(got.width, want.width, 1e-3) << what;
  EXPECT_NEAR(got.height, want.height, 1e-3) << what;
}

struct LayoutCase {
  const char* name;
  Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
  Rect screen;  // expected, canvas pixels y down
};

class RectTransformTest : public UiFixture {};

TEST_F(RectTransformTest, AnchorsPivotAndOffsetPlaceAnElementOnTheCanvas) {
  // The last row traced: anchors 0.25 to 0.75 span 180 to 540, so the width is 360 + 20 = 380. The
  // pivot point lies at 180 + 0.75 × 360 = 450, and the left edge at 450 - 0.75 × 380 = 165.
  const LayoutCase cases[] = {
      {"centred point", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 20}, {100, 50}, {320, 595, 100, 50}},
      {"stretched with insets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -100}, {20, 50, 680, 1180}},
      {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {0, 200}, {0, 10, 720, 200}},
      {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {5, 5}, {50, 60}, {5, 1215, 50, 60}},
      {"top-right corner by its own corner", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 100}, {610, 10, 100, 100}},
      {"split anchors, pivot at the left", {0.25f, 0.5f}, {0.75f, 0.5f}, {0, 0.5f}, {0, 0}, {0, 40}, {180, 620, 360, 40}},
      {"split anchors, pivot off centre", {0.25f, 0.5f}, {0.75f, 0.5f}, {0.75f, 0.5f}, {0, 0}, {20, 40},
       {165, 620, 380, 40}},
  };
  for (const LayoutCase& c : cases) {
    RectTransform* rt = RectTransform::Create(c.name, root);
    rt->SetAnchors(c.anchorMin, c.anchorMax);
    rt->SetPivot(c.pivot);
    rt->SetAnchoredPosition(c.anchoredPosition);
    rt->SetSizeDelta(c.sizeDelta);
    ExpectRect(rt->GetScreenRect(), c.screen, c.name);
    // The element's own rectangle has its origin at the pivot with y up, so its lower-left corner
    // is minus pivot times size: the 200 high top bar with pivot y 1 starts at y -200.
    Rect own = rt->rect();
    EXPECT_NEAR(own.x, -c.pivot.x * c.screen.width, 1e-3) << c.name;
    EXPECT_NEAR(own.y, -c.pivot.y * c.screen.height, 1e-3) << c.name;
    EXPECT_NEAR(own.height, c.screen.height, 1e-3) << c.name;
  }
}

TEST_F(RectTransformTest, NestedElementsFollowTheirParentsRectangle) {
  RectTransform* panel = Box("panel", root, {100, 100, 400, 600});
  RectTransform* lowerHalf = RectTransform::Create("lower half", panel);
  lowerHalf->SetAnchors({0, 0}, {1, 0.5f});
  lowerHalf->SetSizeDelta({0, 0});
  RectTransform* dot = RectTransform::Create("dot", lowerHalf);
  dot->SetSizeDelta({20, 20});

  ExpectRect(lowerHalf->GetScreenRect(), {100, 400, 400, 300}, "lower half");
  ExpectRect(dot->GetScreenRect(), {290, 540, 20, 20}, "dot in the middle of the lower half");
  EXPECT_NEAR(dot->GetScreenPoint().x, 300, 1e-3);
  EXPECT_NEAR(dot->GetScreenPoint().y, 550, 1e-3);

  // Resizing the parent moves and stretches what hangs on its anchors.
  panel->SetSizeDelta({400, 200});
  // The panel hangs from its top-left pivot, so its top stays at 100 and the lower half now begins
  // at 100 + 200 / 2.
  ExpectRect(lowerHalf->GetScreenRect(), {100, 200, 400, 100}, "after the panel shrank");
  EXPECT_EQ(lowerHalf->rect().height, 100);
}

TEST_F(RectTransformTest, TurnScaleAndOffsetOfTheTransformApplyToTheSubtree) {
  RectTransform* pivotBox = RectTransform::Create("spinner", root);  // centred on the canvas
  pivotBox->SetSizeDelta({200, 200});
  RectTransform* arm = RectTransform::Create("arm", pivotBox);
  arm->SetAnchoredPosition({100, 0});  // right of the centre
  arm->SetSizeDelta({20, 10});

  pivotBox->transform()->SetLocalEulerAngles({0, 0, 90});  // a quarter turn counter-clockwise
  EXPECT_NEAR(arm->GetScreenPoint().x, 360, 1e-3);
  EXPECT_NEAR(arm->GetScreenPoint().y, 540, 1e-3) << "the arm now points up the screen";
  // The screen rectangle encloses the turned box, so 20 × 10 becomes 10 × 20 around (360, 540).
  ExpectRect(arm->GetScreenRect(), {355, 530, 10, 20}, "the turned arm stands upright");
  EXPECT_TRUE(arm->ContainsScreenPoint({360, 548}));
  EXPECT_FALSE(arm->ContainsScreenPoint({368, 540})) << "outside the turned arm's short side";

  pivotBox->transform()->SetLocalEulerAngles({0, 0, 0});
  pivotBox->transform()->SetLocalScale({2, 2, 1});
  // The arm's offset doubles along with its size: its centre moves to 360 + 200 = 560, and 40 wide
  // puts the left edge at 540.
  ExpectRect(arm->GetScreenRect(), {540, 630, 40, 20}, "a pop scale grows the arm about the parent's pivot");

  pivotBox->transform()->SetLocalScale({1, 1, 1});
  // Local position is y up, so -5 moves the arm down the screen, from 640 to 645.
  arm->transform()->SetLocalPosition({5, -5, 0});
  EXPECT_NEAR(arm->GetScreenPoint().x, 465, 1e-3) << "local position adds canvas pixels";
  EXPECT_NEAR(arm->GetScreenPoint().y, 645, 1e-3);
}

TEST_F(RectTransformTest, ElementsOutsideACanvasStandOnTheirOwn) {
  RectTransform* loose = RectTransform::Create("loose");
  loose->SetSizeDelta({50, 30});
  EXPECT_EQ(loose->rootCanvas(), nullptr);
  EXPECT_EQ(loose->rect().width, 50);
  RectTransform* inside = RectTransform::Create("inside", root);
  EXPECT_EQ(inside->rootCanvas(), canvas);
  EXPECT_EQ(RectTransform::Of(inside->gameObject()), inside) << "Of never adds a second one";
}

}  // namespace
}  // namespace uitest
