#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "gameplay/art/AppIconPainter.h"

using tovo::AppIconPainter;

namespace {

// The scalable icon is the same drawing as the painted ones: read back at 512 pixels, it
// differs from the painted 512-pixel icon only at anti-aliased edges.
TEST(AppIconPainterTest, TheScalableIconDrawsAsThePaintedOne) {
  const std::string svg = AppIconPainter::Svg();
  SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
  SDL_Surface* loaded = IMG_LoadSVG_RW(rw);
  SDL_RWclose(rw);
  ASSERT_NE(loaded, nullptr) << IMG_GetError();
  SDL_Surface* read = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->w, 512);
  ASSERT_EQ(read->h, 512);

  const engine::Image painted = AppIconPainter::Paint(512);
  const auto& px = painted.pixels();
  double difference = 0;
  int opaqueCentre = 0;
  for (int y = 0; y < 512; ++y) {
    const auto* row = static_cast<const uint8_t*>(read->pixels) + y * read->pitch;
    for (int x = 0; x < 512; ++x) {
      const uint8_t* a = row + x * 4;
      const uint8_t* b = &px[(static_cast<size_t>(y) * 512 + x) * 4];
      // Compared as they show over black: colour times coverage.
      for (int c = 0; c < 3; ++c) difference += std::abs(a[c] * a[3] / 255.0 - b[c] * b[3] / 255.0);
      opaqueCentre += x > 128 && x < 384 && y > 128 && y < 384 && b[3] == 255;
    }
  }
  SDL_FreeSurface(read);
  EXPECT_EQ(opaqueCentre, 255 * 255) << "the icon fills its square";
  EXPECT_LT(difference / (512.0 * 512.0 * 3.0), 4.0) << "mean difference per channel, of 255";
}

// Every size is the whole drawing: the ball at the same place, corners left clear.
TEST(AppIconPainterTest, EverySizeHasTheBallAtItsPlaceAndClearCorners) {
  for (int size : {32, 48, 64, 128, 256, 512}) {
    const engine::Image icon = AppIconPainter::Paint(size);
    ASSERT_EQ(icon.width(), size);
    ASSERT_EQ(icon.height(), size);
    const engine::Color ball = icon.Get(size / 2, static_cast<int>(size * 0.42f));
    EXPECT_GT(ball.r, 0.9f) << size << ": the ball's warm centre";
    EXPECT_EQ(icon.Get(0, 0).a, 0.0f) << size;
    EXPECT_EQ(icon.Get(size - 1, size - 1).a, 0.0f) << size;
  }
}

}  // namespace
