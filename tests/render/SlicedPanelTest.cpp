#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "HeadlessWindow.h"
#include "platform/render/Image.h"
#include "platform/render/SdlRenderer.h"
#include "platform/render/Window.h"

using namespace engine;

namespace {

// The game's own window size: the 720×1280 canvas drawn at 0.75, where the borders of
// a stretched panel land between output pixels.
class SlicedPanelTest : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() {
    window_ = OpenHeadlessWindow(540, 960);
  }
  static void TearDownTestSuite() {
    delete window_;
    window_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(window_->ok()); }
  SdlRenderer& r() { return *window_->renderer(); }

  // The frame as RGBA pixels.
  SDL_Surface* Capture(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / ("tovo_slice_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / name).string();
    if (!r().SaveScreenshot(path)) return nullptr;
    SDL_Surface* raw = IMG_Load(path.c_str());
    std::filesystem::remove_all(dir);
    if (!raw) return nullptr;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    return s;
  }
  static uint32_t At(SDL_Surface* s, int x, int y) {
    const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }

  static Window* window_;
};

Window* SlicedPanelTest::window_ = nullptr;

// Panels and buttons are one flat colour inside a rounded border, stretched by their
// nine slices to any size and place. Inside the border, a stretched panel must be the
// same flat colour as the same panel drawn as one quad: no line of the background
// showing through where two slices meet, nor a border texel pulled into the middle.
TEST_P(SlicedPanelTest, StretchedPanelHasNoSeams) {
  constexpr int kBorder = 20;
  Image card(64, 64);
  card.FillRoundedRect(0, 0, 64, 64, 18, {0.9f, 0.55f, 0.2f, 1});
  // A darker rim, as the game's frames have: a pulled border texel would show it.
  Image framed(64, 64, {0.2f, 0.1f, 0.05f, 1});
  framed.FillRoundedRect(2, 2, 60, 60, 16, {0.9f, 0.55f, 0.2f, 1});
  SpritePtr sliced = r().MakeSprite("sliced", framed, 100, kBorder);
  Image flat(8, 8, {0.9f, 0.55f, 0.2f, 1});
  SpritePtr plain = r().MakeSprite("plain", flat);

  // Places and sizes that fall between output pixels in different ways.
  const int variant = GetParam();
  const float x = 37.3f + variant * 11.17f, y = 101.6f + variant * 23.41f;
  const float w = 600.45f - variant * 37.9f, h = 88.7f + variant * 17.3f;

  r().BeginFrame(Color::Black());
  r().DrawScreenSprite(sliced.get(), x, y, w, h, Color::White());
  r().EndFrame();
  SDL_Surface* got = Capture("sliced.png");
  ASSERT_NE(got, nullptr);
  r().BeginFrame(Color::Black());
  r().DrawScreenSprite(plain.get(), x, y, w, h, Color::White());
  r().EndFrame();
  SDL_Surface* want = Capture("plain.png");
  ASSERT_NE(want, nullptr);

  // The inside of the panel, in output pixels, clear of the border by a pixel.
  const float k = 0.75f;
  const int x0 = static_cast<int>((x + kBorder) * k) + 1, x1 = static_cast<int>((x + w - kBorder) * k) - 1;
  const int y0 = static_cast<int>((y + kBorder) * k) + 1, y1 = static_cast<int>((y + h - kBorder) * k) - 1;
  // The seams sit on the lines between slices: check the rows and columns through them too.
  const int xs0 = static_cast<int>((x + 4) * k) + 1, xs1 = static_cast<int>((x + w - 4) * k) - 1;
  const int ys0 = static_cast<int>((y + 4) * k) + 1, ys1 = static_cast<int>((y + h - 4) * k) - 1;
  int wrong = 0;
  std::string first;
  auto check = [&](int px, int py) {
    uint32_t a = At(got, px, py), b = At(want, px, py);
    if (a == b) return;
    if (wrong++ == 0) first = "at " + std::to_string(px) + "," + std::to_string(py) + ": " + std::to_string(a) + " not " + std::to_string(b);
  };
  for (int py = y0; py <= y1; ++py) {
    for (int px = xs0; px <= xs1; ++px) check(px, py);
  }
  for (int px = x0; px <= x1; ++px) {
    for (int py = ys0; py <= ys1; ++py) check(px, py);
  }
  EXPECT_EQ(wrong, 0) << "first differing pixel " << first;
  SDL_FreeSurface(got);
  SDL_FreeSurface(want);
}

INSTANTIATE_TEST_SUITE_P(Places, SlicedPanelTest, ::testing::Range(0, 6));

}  // namespace
