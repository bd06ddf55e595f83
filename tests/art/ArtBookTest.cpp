/*
 * Checks the sprites and themes that ArtBook paints, and the theme painter by itself. The
 * ArtBookTest cases share one book, built once against a NullRenderer, so they should only read
 * from it. The ThemeArt cases use no book: they hand palettes to ThemePainter and look at the
 * pixels it returns.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "gameplay/art/ArtBook.h"
#include "gameplay/art/FramePainter.h"
#include "gameplay/art/ThemePainter.h"
#include "gameplay/art/ThemePalette.h"
#include "platform/render/NullRenderer.h"

using namespace tovo;

namespace {

class ArtBookTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    renderer_ = new engine::NullRenderer();
    book_ = new ArtBook();
    book_->Build(*renderer_);
  }
  static void TearDownTestSuite() {
    // The book goes first, before the renderer it was built with.
    delete book_;
    delete renderer_;
  }
  static engine::NullRenderer* renderer_;
  static ArtBook* book_;
};

engine::NullRenderer* ArtBookTest::renderer_ = nullptr;
ArtBook* ArtBookTest::book_ = nullptr;

TEST_F(ArtBookTest, EveryNamedSpriteTheScreensAskForExists) {
  const char* wanted[] = {"Khung_Blue", "Khung_Green", "Khung_Orange", "Khung_Purple", "Disc", "Diamond", "video",
                          "Music Item", "Language Item", "Star-yellow", "Star-black", "Blue", "Purple", "Language",
                          "Music", "Sound", "Rate", "Share"};
  for (const char* name : wanted) {
    engine::SpritePtr s = book_->Find(name);
    // Stops the test on a missing sprite, since the lines below dereference the pointer.
    ASSERT_NE(s, nullptr) << name;
    EXPECT_EQ(s->name, name);
    EXPECT_GT(s->width, 0) << name;
    EXPECT_NE(s->texture, nullptr) << name;
  }
  EXPECT_EQ(book_->Find("No Such Sprite"), nullptr);
}

TEST_F(ArtBookTest, SpritesComeInTableOrderWithUniqueNames) {
  const auto& names = ArtBook::SpriteNames();
  ASSERT_EQ(book_->sprites().size(), names.size());
  std::set<std::string> seen;
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(book_->sprites()[i]->name, names[i]);
    // The second member of insert's result is false when the name was already in the set, which is
    // how a repeated name shows up.
    EXPECT_TRUE(seen.insert(names[i]).second) << names[i];
  }
}

TEST_F(ArtBookTest, FramesStretchByNineSlice) {
  for (const char* name : {"Khung_Blue", "Khung_Purple", "Blue", "Purple", "Panel", "Button_Pill"}) {
    engine::SpritePtr s = book_->Find(name);
    ASSERT_NE(s, nullptr) << name;
    EXPECT_TRUE(s->sliced()) << name;
    // The two borders together must be narrower than the picture; at equal width no middle would
    // be left to stretch.
    EXPECT_LT(s->borderLeft + s->borderRight, s->width) << name;
    EXPECT_LT(s->borderTop + s->borderBottom, s->height) << name;
  }
  engine::SpritePtr card = book_->Find("Khung_Green");
  EXPECT_EQ(card->width, 640);
  EXPECT_EQ(card->height, 128);
  // A settings row keeps its icon badge out of the stretched middle.
  EXPECT_EQ(book_->Find("Sound")->borderLeft, FramePainter::kRowIconBorder);
}

TEST_F(ArtBookTest, FiveThemesOfFourSprites) {
  // Five is the minimum; further themes may be added without touching this test.
  ASSERT_GE(book_->themes().size(), 5u);
  std::set<std::string> names;
  for (const ThemeSprites& t : book_->themes()) {
    ASSERT_NE(t.background, nullptr);
    ASSERT_NE(t.blog, nullptr);
    ASSERT_NE(t.stroke, nullptr);
    ASSERT_NE(t.effect, nullptr);
    EXPECT_EQ(t.background->name, "background");
    EXPECT_EQ(t.blog->name, "blog");
    EXPECT_EQ(t.stroke->name, "stroke");
    EXPECT_EQ(t.effect->name, "effect");
    EXPECT_GT(t.background->height, t.background->width);  // portrait
    // The outline sits on the body: both share one frame.
    EXPECT_EQ(t.blog->width, t.stroke->width);
    // Each theme's tile must have the same width in world units, so that a change of theme does
    // not change the tile's size.
    EXPECT_FLOAT_EQ(t.blog->worldSize().x, 2.4f);
    names.insert(t.name);
  }
  // The set drops duplicates, so equal sizes prove that no two themes share a name.
  EXPECT_EQ(names.size(), book_->themes().size());
}

// Painting must depend on its arguments alone: the same palette and index give equal pixels. In
// the last pair both palette and index differ.
TEST(ThemeArt, PaintedTheSameEveryTimeAndDifferentPerTheme) {
  const auto& all = ThemePalette::All();
  ASSERT_GE(all.size(), 5u);
  EXPECT_EQ(ThemePainter::Background(all[0], 0).pixels(), ThemePainter::Background(all[0], 0).pixels());
  EXPECT_EQ(ThemePainter::Blog(all[2]).pixels(), ThemePainter::Blog(all[2]).pixels());
  EXPECT_NE(ThemePainter::Blog(all[0]).pixels(), ThemePainter::Blog(all[1]).pixels());
  EXPECT_NE(ThemePainter::Background(all[3], 3).pixels(), ThemePainter::Background(all[4], 4).pixels());
}

TEST(ThemeArt, BackgroundIsOpaqueAndTileMiddleIsSolid) {
  const auto& p = ThemePalette::All()[1];
  engine::Image bg = ThemePainter::Background(p, 1);
  // Steps of 37 and 29 pixels sample the whole picture without visiting every pixel. Opaque means
  // an alpha of exactly 1.
  for (int y = 0; y < bg.height(); y += 37) {
    for (int x = 0; x < bg.width(); x += 29) ASSERT_EQ(bg.Get(x, y).a, 1.0f);
  }
  engine::Image tile = ThemePainter::Blog(p);
  EXPECT_EQ(tile.Get(128, 128).a, 1.0f);
  EXPECT_LT(tile.Get(1, 1).a, 0.2f);  // the corner is only glow
}

}  // namespace
