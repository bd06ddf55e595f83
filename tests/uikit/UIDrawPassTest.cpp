/*
 * Builds small trees of UI elements, draws them with UICanvas::DrawAll into a recording renderer,
 * and checks the calls it received: their order, place, colour, turn, fill and text. Calls pile up
 * from one pass to the next, so a test that draws twice clears the list before it looks at the
 * second pass. Two tests also count heap allocations, and for those recording is switched off and
 * a first pass is drawn beforehand to fill the elements' caches.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "RecordingRenderer.h"
#include "UiFixture.h"
#include "platform/engine/Tween.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"

namespace uitest {
namespace {

// Elements come from UiFixture, while the renderer belongs to the test and is handed to DrawAll on
// each call.
class UIDrawPassTest : public UiFixture {
 protected:
  RecordingRenderer renderer;

  const RecordingRenderer::Call* Find(float x, float y) const {
    for (auto& c : renderer.calls) {
      if (std::fabs(c.x - x) < 1e-3f && std::fabs(c.y - y) < 1e-3f) return &c;
    }
    return nullptr;
  }
  // The x of every call, in the order drawn: each test box sits at its own x.
  std::vector<float> DrawnXs() const {
    std::vector<float> xs;
    for (auto& c : renderer.calls) xs.push_back(c.x);
    return xs;
  }
};

TEST_F(UIDrawPassTest, ParentsBeforeChildrenSiblingsInOrderCanvasesBySortOrder) {
  UICanvas* overlay = MakeCanvas("overlay", 10);  // made first, yet drawn last
  ImageBox("overlay image", overlay->rectTransform(), {600, 0, 10, 10});
  UICanvas* under = MakeCanvas("under", -1);
  ImageBox("under image", under->rectTransform(), {700, 0, 10, 10});

  UIImage* a = ImageBox("a", root, {0, 0, 10, 10});
  UIImage* b = ImageBox("b", a->rectTransform(), {10, 0, 10, 10});  // x 10 on screen
  ImageBox("c", b->rectTransform(), {10, 0, 10, 10});              // x 20
  ImageBox("d", b->rectTransform(), {20, 0, 10, 10});              // x 30
  ImageBox("e", root, {40, 0, 10, 10});
  UIImage* hidden = ImageBox("hidden", root, {50, 0, 10, 10});
  ImageBox("under hidden", hidden->rectTransform(), {0, 0, 10, 10});
  hidden->gameObject()->SetActive(false);

  UICanvas::DrawAll(&renderer);
  // The canvas with order -1 comes first (700), then the root's tree depth first, then the one
  // with order 10 (600). Child positions add up, so c is at 10 + 10 = 20. The hidden box at 50 and
  // its child are both missing.
  EXPECT_EQ(DrawnXs(), (std::vector<float>{700, 0, 10, 20, 30, 40, 600}));

  renderer.calls.clear();
  UICanvas::DrawAll(nullptr);
  EXPECT_TRUE(renderer.calls.empty()) << "no renderer, nothing drawn";
}

TEST_F(UIDrawPassTest, CanvasGroupsMultiplyAlphaDownTheTree) {
  RectTransform* panel = Box("panel", root, {0, 0, 720, 1280});
  panel->gameObject()->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
  UIImage* inner = ImageBox("inner", panel, {0, 0, 10, 10});
  inner->gameObject()->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
  inner->SetColor({1, 0, 0, 0.8f});
  UIImage* sibling = ImageBox("sibling", panel, {20, 0, 10, 10});

  UICanvas::DrawAll(&renderer);
  ASSERT_EQ(renderer.calls.size(), 2u);
  // Both groups and the image's own alpha multiply: 0.5 * 0.5 * 0.8 = 0.2.
  EXPECT_NEAR(renderer.calls[0].color.a, 0.2f, 1e-5);
  EXPECT_EQ(renderer.calls[0].color.r, 1);
  // The sibling is under the panel's group only, so inner's group must not leak into it.
  EXPECT_NEAR(renderer.calls[1].color.a, 0.5f, 1e-5);

  panel->gameObject()->GetComponent<CanvasGroup>()->SetAlpha(0);
  renderer.calls.clear();
  UICanvas::DrawAll(&renderer);
  EXPECT_TRUE(renderer.calls.empty()) << "a group at alpha 0 hides its whole subtree";
  (void)sibling;
}

TEST_F(UIDrawPassTest, ImagesPassTurnPivotFillAndAspect) {
  auto sprite = std::make_shared<Sprite>();
  sprite->width = 200;
  sprite->height = 100;

  UIImage* disc = ImageBox("disc", root, {100, 100, 50, 50});
  disc->SetSprite(sprite);
  // Element angles grow anticlockwise and the renderer's grow clockwise, so -90 here arrives as 90
  // in the call.
  disc->transform()->SetLocalEulerAngles({0, 0, -90});  // a clockwise quarter turn
  UIImage* ring = ImageBox("ring", root, {300, 100, 80, 80});
  ring->SetSprite(sprite);
  ring->type = UIImage::Type::Filled;
  ring->fillMethod = FillMethod::Radial360;
  ring->SetFillAmount(0.25f);
  UIImage* wide = ImageBox("wide", root, {500, 100, 100, 100});
  wide->SetSprite(sprite);
  wide->preserveAspect = true;
  // Filled at 0, this image should give no call at all, which is why three calls are expected from
  // four images.
  UIImage* empty = ImageBox("empty ring", root, {0, 300, 10, 10});
  empty->SetSprite(sprite);
  empty->type = UIImage::Type::Filled;
  empty->SetFillAmount(0);

  UICanvas::DrawAll(&renderer);
  ASSERT_EQ(renderer.calls.size(), 3u) << "an empty fill draws nothing";
  const auto& d = renderer.calls[0];
  EXPECT_EQ(d.sprite, sprite.get());
  EXPECT_NEAR(d.rotation, 90, 1e-3);
  // The box turns about the element's pivot, the top-left corner (y down).
  EXPECT_NEAR(d.x, 100, 1e-3);
  EXPECT_NEAR(d.y, 100, 1e-3);
  EXPECT_NEAR(d.pivot.x, 0, 1e-5);
  EXPECT_NEAR(d.pivot.y, 0, 1e-5);
  const auto& r = renderer.calls[1];
  EXPECT_EQ(r.fill, FillMethod::Radial360);
  EXPECT_FLOAT_EQ(r.fillAmount, 0.25f);
  const auto& w = renderer.calls[2];
  EXPECT_NEAR(w.w, 100, 1e-3);
  // The sprite is 200 by 100, so in a box 100 wide it is drawn 50 high.
  EXPECT_NEAR(w.h, 50, 1e-3) << "a 2:1 sprite keeps its shape";
  EXPECT_NEAR(w.y, 100, 1e-3) << "placed by the pivot: the top";
}

TEST_F(UIDrawPassTest, PlainBoxesAndTexts) {
  UIImage* bar = ImageBox("bar", root, {0, 0, 200, 40});
  bar->type = UIImage::Type::Filled;
  bar->fillMethod = FillMethod::Horizontal;
  bar->SetFillAmount(0.5f);
  RectTransform* popped = Box("popped", root, {100, 100, 200, 50});
  popped->transform()->SetLocalScale({2, 2, 1});
  Text* label = popped->gameObject()->AddComponent<Text>();
  label->SetText("Score");
  label->fontSize = 20;
  Text* tight = Box("tight", root, {0, 300, 100, 40})->gameObject()->AddComponent<Text>();
  tight->SetText("A very long song name");  // 21 characters: 210 wide at size 20
  tight->fontSize = 20;
  tight->bestFit = true;
  tight->minFontSize = 6;

  UICanvas::DrawAll(&renderer);
  ASSERT_EQ(renderer.calls.size(), 3u);
  EXPECT_EQ(renderer.calls[0].kind, RecordingRenderer::Kind::Rect) << "a box without a sprite is a plain rectangle";
  // A plain rectangle call has no fill setting, so the half fill shows as half the width: 200 *
  // 0.5 = 100.
  EXPECT_NEAR(renderer.calls[0].w, 100, 1e-3);
  EXPECT_EQ(renderer.calls[1].text, "Score");
  // The scale of 2 applies to the font size, 20 to 40, and to the box, 200 to 400 wide.
  EXPECT_NEAR(renderer.calls[1].size, 40, 1e-3) << "text grows with a pop scale";
  EXPECT_NEAR(renderer.calls[1].w, 400, 1e-3);
  // At 21 characters the size has to come down to about 9.5 for the line to fit in 100, which is
  // still above the minimum of 6.
  EXPECT_LE(renderer.calls[2].size * 0.5f * 21, 100.0f) << "best fit shrinks the font until the line fits";
  EXPECT_GE(renderer.calls[2].size, 6);

  int measured = renderer.measureCount;
  UICanvas::DrawAll(&renderer);
  EXPECT_EQ(renderer.measureCount, measured) << "an unchanged text is not measured again";
}

// The measuring renderer gives each byte half the font size: 10 pixels at size 20.
TEST_F(UIDrawPassTest, ATextTooWideForItsBoxEndsInAnEllipsis) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  // The box holds 10 bytes at size 20. The last text is 12 bytes in two-byte characters; the
  // ellipsis leaves room for 7, which would split the fourth character, so the cut falls back to 6
  // bytes and the line is 90 wide.
  const Case cases[] = {
      {"fits", "Short", "Short"},
      {"cut by width", "Neon Drive at Midnight", "Neon Dr\xE2\x80\xA6"},  // 7 bytes and the ellipsis's 3: 100
      {"never inside a character", "\xC3\x9C\xC3\x9C\xC3\x9C\xC3\x9C\xC3\x9C\xC3\x9C",
       "\xC3\x9C\xC3\x9C\xC3\x9C\xE2\x80\xA6"},
  };
  std::vector<Text*> texts;
  for (const Case& c : cases) {
    // Each text gets its own row, 40 further down, so the calls come back in the order of the
    // cases.
    const float y = 40.0f * static_cast<float>(texts.size());
    Text* t = Box(c.name, root, {0, y, 100, 40})->gameObject()->AddComponent<Text>();
    t->SetText(c.text);
    t->fontSize = 20;
    t->ellipsis = true;
    texts.push_back(t);
  }
  UICanvas::DrawAll(&renderer);
  ASSERT_EQ(renderer.calls.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(renderer.calls[i].text, cases[i].shown);
    EXPECT_LE(renderer.calls[i].text.size() * 10.0, 100.0);
    EXPECT_EQ(texts[i]->text(), cases[i].text) << "the text itself stays whole";
  }

  // A recorded call copies its text into a string, which could allocate and spoil the count.
  renderer.record = false;
  AllocationCounter counter;
  UICanvas::DrawAll(&renderer);
  EXPECT_EQ(counter.count(), 0) << "an unchanged cut is not made again";
}

TEST_F(UIDrawPassTest, ARimmedTextDrawsItsRimUnderTheGlyphs) {
  Text* score = Box("score", root, {100, 100, 200, 50})->gameObject()->AddComponent<Text>();
  score->SetText("42");
  score->outlineWidth = 3;
  score->outlineColor = {0, 0, 0, 0.5f};
  UICanvas::DrawAll(&renderer);
  // Eight copies in the outline's colour, shifted round the text, and then the text itself.
  ASSERT_EQ(renderer.calls.size(), 9u);
  float spread = 0;
  // The loop stops before the last call, which is the text and not part of the rim.
  for (size_t i = 0; i + 1 < renderer.calls.size(); ++i) {
    EXPECT_FLOAT_EQ(renderer.calls[i].color.a, 0.5f);
    spread = std::max(spread, std::hypot(renderer.calls[i].x - 100, renderer.calls[i].y - 100));
  }
  EXPECT_NEAR(spread, 3, 1e-3) << "the rim reaches its width all round";
  EXPECT_EQ(renderer.calls.back().color.a, 1.0f) << "the glyphs come last, on top";
  EXPECT_FLOAT_EQ(renderer.calls.back().x, 100);
}

TEST_F(UIDrawPassTest, ButtonStateTintsItsImage) {
  int clicks = 0;
  Button* b = ButtonBox("button", root, {0, 0, 100, 100}, &clicks);
  UICanvas::DrawAll(&renderer);
  EXPECT_EQ(renderer.calls.back().color, b->normalColor);

  // The pointer is left down while drawing, since the pressed colour lasts only until the release.
  Press({50, 50});
  renderer.calls.clear();
  UICanvas::DrawAll(&renderer);
  EXPECT_EQ(renderer.calls.back().color, b->pressedColor);
  // The button is let go before it is disabled, so the last check sees the disabled state alone.
  Release({50, 50});

  b->SetInteractable(false);
  renderer.calls.clear();
  UICanvas::DrawAll(&renderer);
  EXPECT_EQ(renderer.calls.back().color, b->disabledColor);
}

TEST_F(UIDrawPassTest, ClippingElementSkipsChildrenWhollyOutside) {
  RectTransform* viewport = Box("viewport", root, {0, 100, 720, 200});
  viewport->clipsChildren = true;
  ImageBox("inside", viewport, {0, 0, 10, 10});
  // The viewport covers y 100 to 300 on screen. This box covers 295 to 305, so it is partly inside
  // and still drawn, while the next one starts at 400 and is skipped.
  ImageBox("straddling", viewport, {20, 195, 10, 10});
  ImageBox("outside", viewport, {40, 300, 10, 10});
  UICanvas::DrawAll(&renderer);
  EXPECT_EQ(DrawnXs(), (std::vector<float>{0, 20}));
}

TEST_F(UIDrawPassTest, ASpinningIconIsDrawnTurned) {
  UIImage* icon = ImageBox("icon", root, {100, 100, 50, 50});
  icon->rectTransform()->SetPivot({0.5f, 0.5f});
  // The linear ease matters: only at a steady speed is one second out of four exactly a quarter of
  // the turn.
  Tweens::DOLocalRotate(icon->transform(), {0, 0, -360}, 4.0f).SetEase(Ease::Linear);
  engine.RunFrames(61);  // the first frame starts the clock, then one second
  UICanvas::DrawAll(&renderer);
  ASSERT_EQ(renderer.calls.size(), 1u);
  EXPECT_NEAR(renderer.calls[0].rotation, 90, 2) << "a quarter of the way round, clockwise";
}

TEST_F(UIDrawPassTest, DrawingAllocatesNothing) {
  auto sprite = std::make_shared<Sprite>();
  for (int i = 0; i < 20; ++i) {
    UIImage* img = ImageBox("img", root, {static_cast<float>(i * 10), 0, 10, 10});
    img->SetSprite(sprite);
    Text* t = Box("label", img->rectTransform(), {0, 0, 50, 10})->gameObject()->AddComponent<Text>();
    t->SetText("label text");
    t->bestFit = true;
  }
  {
    // Checks the counter itself first, because a counter that saw nothing would let the test below
    // pass. The block ends its life before the real count starts.
    AllocationCounter check;
    // Called directly: a new-expression may be optimised away.
    ::operator delete(::operator new(sizeof(int)));
    // The matching delete is not counted, so the pair gives 1.
    ASSERT_EQ(check.count(), 1) << "the counter sees allocations";
  }
  renderer.record = false;
  UICanvas::DrawAll(&renderer);  // first pass fills the caches
  // Started only after the first pass, so that filling the caches is not held against the draw
  // pass.
  AllocationCounter counter;
  for (int i = 0; i < 5; ++i) UICanvas::DrawAll(&renderer);
  EXPECT_EQ(counter.count(), 0);
  // Twenty images and twenty labels make 40 calls a pass, over one warming pass and five counted
  // ones. This shows that the passes without allocations really drew everything.
  EXPECT_EQ(renderer.drawCount, 6 * 40);
}

}  // namespace
}  // namespace uitest
