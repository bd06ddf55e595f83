/*
 * Checks Image's software painting: blending with straight alpha, coverage at the edges of shapes,
 * and repeatable output. Tests paint into small images and read pixels back.
 */
#include <gtest/gtest.h>

#include "platform/render/Image.h"

using namespace engine;

namespace {

TEST(Image, BlendsStraightAlphaOver) {
  Image img(2, 1, {0, 0, 1, 1});
  // Half red over opaque blue gives 0.5 of each, and alpha stays 0.5 + 1 · 0.5 = 1.
  img.Blend(0, 0, {1, 0, 0, 0.5f});
  Color c = img.Get(0, 0);
  EXPECT_NEAR(c.r, 0.5f, 0.01f);
  EXPECT_NEAR(c.b, 0.5f, 0.01f);
  EXPECT_NEAR(c.a, 1.0f, 0.01f);
  // Over a clear pixel the colour stays whole and only alpha is partial.
  Image clear(1, 1);
  clear.Blend(0, 0, {1, 0.5f, 0, 0.25f});
  c = clear.Get(0, 0);
  EXPECT_NEAR(c.r, 1.0f, 0.01f);
  EXPECT_NEAR(c.g, 0.5f, 0.01f);
  EXPECT_NEAR(c.a, 0.25f, 0.01f);
  img.Blend(-1, 0, Color::White());  // outside: ignored
  img.Blend(2, 0, Color::White());
  // Reading outside the image gives a clear colour instead of failing.
  EXPECT_EQ(img.Get(5, 5), Color::Clear());
}

TEST(Image, ShapesAreSolidInsideSoftAtTheEdgeAndClearOutside) {
  Image img(100, 100);
  img.FillRoundedRect(10, 10, 80, 80, 20, Color::White());
  EXPECT_NEAR(img.Get(50, 50).a, 1.0f, 1e-6f);
  EXPECT_NEAR(img.Get(11, 50).a, 1.0f, 1e-6f);
  EXPECT_EQ(img.Get(11, 11).a, 0.0f);  // the rounded corner is cut away
  EXPECT_EQ(img.Get(5, 50).a, 0.0f);
  Image circle(40, 40);
  circle.FillCircle({20, 20}, 10.3f, Color::White());
  // The rim lies at x = 20 + 10.3 = 30.3, inside pixel 30, so that pixel is only partly covered.
  float edge = circle.Get(30, 20).a;  // the pixel the rim crosses
  EXPECT_GT(edge, 0.0f);
  EXPECT_LT(edge, 1.0f);
}

TEST(Image, PaintingIsTheSameEveryTime) {
  auto paint = [] {
    Image img(64, 64);
    img.FillVerticalGradient({0, 0, 0.2f, 1}, {0.4f, 0, 0.5f, 1});
    img.Glow(16, 16, 32, 32, 8, 10, {1, 0.5f, 1, 0.6f});
    img.FillStar({32, 32}, 20, 9, 5, {1, 0.9f, 0.2f, 1});
    img.DrawLine({0, 0}, {63, 40}, 3, Color::White());
    return img.pixels();
  };
  // Each call paints a new image, so equal pixels mean that nothing carries over between runs.
  EXPECT_EQ(paint(), paint());
}

}  // namespace
