/*
 * Checks that a screenshot holds the whole canvas and none of the bars around it, for windows of
 * several shapes. Each case clears the window to red, covers the 720 by 1280 canvas with green,
 * saves the picture and reads it back. The size must match the fitted canvas and the four corners
 * must be green, because an area that is off by a pixel shows at the edges first.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "HeadlessWindow.h"
#include "platform/render/SdlRenderer.h"
#include "platform/render/Window.h"

using namespace engine;

namespace {

struct WindowSize {
  int width, height;
};

// Windows whose letterboxed canvas is scaled by no round number: SDL reads back its own
// rounding of the scaled viewport, which the picture must hold whatever it is.
class ScreenshotSizeTest : public ::testing::TestWithParam<WindowSize> {};

TEST_P(ScreenshotSizeTest, PicturesTheWholeCanvasAndNothingElse) {
  const WindowSize size = GetParam();
  std::unique_ptr<Window> window(OpenHeadlessWindow(size.width, size.height));
  ASSERT_TRUE(window->ok());
  SdlRenderer& r = *window->renderer();
  r.BeginFrame({1, 0, 0, 1});
  r.DrawScreenRect(0, 0, 720, 1280, {0, 1, 0, 1});
  r.EndFrame();

  const auto dir = std::filesystem::temp_directory_path() / ("tovo_shot_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "shot.png").string();
  // Saved after EndFrame, so the picture is of the finished frame.
  ASSERT_TRUE(r.SaveScreenshot(path));
  SDL_Surface* raw = IMG_Load(path.c_str());
  ASSERT_NE(raw, nullptr) << IMG_GetError();
  SDL_Surface* pic = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  std::filesystem::remove_all(dir);
  ASSERT_NE(pic, nullptr);

  // The portrait canvas, fitted into the window.
  const double scale = std::min(size.width / 720.0, size.height / 1280.0);
  // The smaller ratio decides the scale: 1366 by 768 gives min(1.897, 0.6) = 0.6, so a picture of
  // 432 by 768. The 1.5 pixels leave room for rounding either way.
  EXPECT_NEAR(pic->w, 720 * scale, 1.5);
  EXPECT_NEAR(pic->h, 1280 * scale, 1.5);
  // Reads through the surface pointer it captured, so it must not be called after pic is freed
  // below.
  auto at = [pic](int x, int y) {
    const uint8_t* p = static_cast<const uint8_t*>(pic->pixels) + y * pic->pitch + x * 4;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // Every corner is the canvas's green, none the window's red.
  for (auto [x, y] : {std::pair{0, 0}, {pic->w - 1, 0}, {0, pic->h - 1}, {pic->w - 1, pic->h - 1}}) {
    const auto c = at(x, y);
    EXPECT_LT(c[0], 64) << size.width << "x" << size.height << " at " << x << "," << y;
    EXPECT_GT(c[1], 192) << size.width << "x" << size.height << " at " << x << "," << y;
  }
  SDL_FreeSurface(pic);
}

INSTANTIATE_TEST_SUITE_P(Windows, ScreenshotSizeTest,
                         ::testing::Values(WindowSize{720, 1280}, WindowSize{1366, 768}, WindowSize{1000, 1314},
                                           WindowSize{412, 915}, WindowSize{1920, 1080}),
                         [](const auto& info) {
                           // The size is the test's name, so each size may be listed once.
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
