/*
 * Checks tweens on interface elements against the virtual clock: sliding a panel, fading groups,
 * images and texts, emptying a fill, and stopping moves early. A small panel class starts the
 * slides, and the tests run part of the duration, look, then run slightly past its end before
 * comparing exact values. Starting a new slide first kills the old one, which also discards its
 * completion callback.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/engine/Tween.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"
#include "platform/ui/UITweens.h"

namespace uitest {
namespace {

// A panel shown and hidden the way every screen does it: its anchored y slides to 0 to
// show, and up by its own height to hide, deactivating it at the end if asked.
class SlidingPanel {
 public:
  explicit SlidingPanel(RectTransform* rt) : rect(rt) {}
  // Activation comes first, as an earlier hide may have switched the object off. The kill then
  // keeps a hide still under way from switching it off again at its end.
  void Show(bool anim) {
    rect->gameObject()->SetActive(true);
    Tweens::Kill(rect);
    Tweens::DOAnchorPosY(rect, 0, anim ? 1.0f : 0.0f);
  }
  void Hide(bool anim, bool hideOnDone) {
    Tweens::Kill(rect);
    // The callback holds the element itself rather than this object, so it does not depend on the
    // SlidingPanel when it runs later.
    RectTransform* rt = rect;
    Tweens::DOAnchorPosY(rect, rect->rect().height, anim ? 1.0f : 0.0f).OnComplete([rt, hideOnDone] {
      rt->gameObject()->SetActive(!hideOnDone);
    });
  }
  RectTransform* rect;
};

class UITweensTest : public UiFixture {
 protected:
  UITweensTest() {
    RectTransform* rt = RectTransform::Create("panel", root);
    // Filling the canvas makes the panel 1280 high, which is how far hiding moves it.
    rt->Stretch();
    panel = std::make_unique<SlidingPanel>(rt);
    engine.Tick();
  }
  float y() const { return panel->rect->anchoredPosition().y; }
  bool active() const { return panel->rect->gameObject()->activeSelf(); }
  std::unique_ptr<SlidingPanel> panel;
};

TEST_F(UITweensTest, APanelSlidesUpByItsHeightAndBack) {
  panel->Hide(true, true);
  engine.RunFor(0.5);
  EXPECT_GT(y(), 0);
  EXPECT_LT(y(), 1280);
  EXPECT_TRUE(active());
  engine.RunFor(0.55);
  EXPECT_EQ(y(), 1280) << "moved up by its own height";
  EXPECT_FALSE(active());
  EXPECT_FALSE(panel->rect->ContainsScreenPoint({360, 640}));

  panel->Show(true);
  engine.RunFor(1.05);
  EXPECT_EQ(y(), 0);
  EXPECT_TRUE(active());
  EXPECT_EQ(panel->rect->GetScreenRect(), (Rect{0, 0, 720, 1280}));
}

TEST_F(UITweensTest, TheLaterOfTwoCallsInOneFrameWins) {
  panel->Show(false);
  panel->Hide(false, true);
  // Without animation the duration is 0, and this single frame both moves the panel and runs the
  // completion that deactivates it.
  engine.Tick();
  EXPECT_FALSE(active());

  panel->Hide(false, true);
  panel->Show(false);
  engine.Tick();
  EXPECT_TRUE(active()) << "showing killed the hide before its completion";
  EXPECT_EQ(y(), 0);
}

TEST_F(UITweensTest, KillingTheTransformsTweensStopsAnchoredMovesToo) {
  RectTransform* rt = panel->rect;
  Tweens::DOAnchorPos(rt, {100, 200}, 1.0f);
  Tweens::DOLocalRotate(rt->transform(), {0, 0, 90}, 1.0f);
  engine.RunFor(0.3);
  // One tween was started on the RectTransform and one on its Transform, yet a kill through the
  // Transform counts both.
  EXPECT_EQ(Tweens::Kill(rt->transform()), 2);
  Vector2 at = rt->anchoredPosition();
  engine.RunFor(1);
  EXPECT_EQ(rt->anchoredPosition(), at);
}

TEST_F(UITweensTest, FadesReachGroupsImagesAndTexts) {
  CanvasGroup* group = panel->rect->gameObject()->AddComponent<CanvasGroup>();
  UIImage* backdrop = ImageBox("backdrop", panel->rect, {0, 0, 720, 1280});
  backdrop->SetAlpha(0);
  Text* toast = Box("toast", panel->rect, {0, 600, 720, 80})->gameObject()->AddComponent<Text>();
  UIImage* ring = ImageBox("ring", panel->rect, {0, 0, 10, 10});

  Tweens::DOFade(group, 0, 1).SetEase(Ease::Linear);
  Tweens::DOFade(backdrop, 0.3f, 0.5f);
  Tweens::DOFade(toast, 0, 1).SetDelay(2);  // held, then faded
  Tweens::DOFillAmount(ring, 0, 1).SetEase(Ease::Linear);
  engine.RunFor(0.5);
  // Half of a linear one second fade. The tolerance of 0.02 is a little more than one frame's
  // change of 1/60.
  EXPECT_NEAR(group->alpha(), 0.5f, 0.02f);
  EXPECT_NEAR(ring->fillAmount(), 0.5f, 0.02f);
  engine.RunFor(0.1);
  EXPECT_NEAR(backdrop->alpha(), 0.3f, 1e-5);
  EXPECT_EQ(toast->alpha(), 1);
  // Brings the total to 3.1 seconds, just past the toast's 2 seconds of delay plus 1 second of
  // fade.
  engine.RunFor(2.5);
  EXPECT_EQ(toast->alpha(), 0);
  EXPECT_EQ(group->alpha(), 0);
}

TEST_F(UITweensTest, TweensDieWithTheirElement) {
  UIImage* image = ImageBox("image", panel->rect, {0, 0, 10, 10});
  CanvasGroup* group = image->gameObject()->AddComponent<CanvasGroup>();
  Tweens::DOFade(image, 0, 1);
  Tweens::DOFade(group, 0, 1);
  Tweens::DOAnchorPosY(image->rectTransform(), 50, 1);
  engine.RunFor(0.2);
  // The image, its group and its RectTransform are separate targets on one object, so destroying
  // that object has to end all three.
  EXPECT_EQ(engine.tweens().ActiveCount(), 3);
  engine.scene().Destroy(image->gameObject());
  engine.RunFor(1.5);  // under the address sanitizer a stray write would show here
  EXPECT_EQ(engine.tweens().ActiveCount(), 0);
}

}  // namespace
}  // namespace uitest
