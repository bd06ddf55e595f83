#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "HeadlessWindow.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/SdlRenderer.h"
#include "platform/render/SoftwareRaster.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/Window.h"
#include "platform/render/WorldRenderer.h"

using namespace engine;

namespace {

// A frame read back from the window, as 0xAARRGGBB.
struct Frame {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

Frame ReadBack(SdlRenderer& r) {
  Frame f;
  SDL_GetRendererOutputSize(r.native(), &f.w, &f.h);
  f.px.resize(static_cast<size_t>(f.w) * f.h);
  EXPECT_EQ(SDL_RenderReadPixels(r.native(), nullptr, SDL_PIXELFORMAT_ARGB8888, f.px.data(), f.w * 4), 0);
  return f;
}

int Distance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int s : {0, 8, 16}) d = std::max(d, std::abs(static_cast<int>((a >> s) & 255) - static_cast<int>((b >> s) & 255)));
  return d;
}

// How many pixels of `a` have no pixel of nearly the same colour within one pixel in `b`:
// what differs only by where an edge or a texel boundary falls, by less than a pixel, passes.
int FarFromEachOther(const Frame& a, const Frame& b, int tolerance, int radius = 1) {
  int far = 0;
  for (int y = 0; y < a.h; ++y) {
    for (int x = 0; x < a.w; ++x) {
      int best = 255;
      for (int dy = -radius; dy <= radius && best > tolerance; ++dy) {
        for (int dx = -radius; dx <= radius && best > tolerance; ++dx) {
          int xx = std::clamp(x + dx, 0, b.w - 1), yy = std::clamp(y + dy, 0, b.h - 1);
          best = std::min(best, Distance(a.At(x, y), b.At(xx, yy)));
        }
      }
      far += best > tolerance;
    }
  }
  return far;
}

class SoftwareRasterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    window_ = OpenHeadlessWindow(540, 960);
  }
  static void TearDownTestSuite() {
    delete window_;
    window_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(window_->ok());
    ASSERT_TRUE(r().software());
  }
  void TearDown() override { r().SetRasterising(true); }
  SdlRenderer& r() { return *window_->renderer(); }

  static Window* window_;
};

Window* SoftwareRasterTest::window_ = nullptr;

// The play camera over the road's floor plane, the road painted with its own texture
// coordinates (red across, green along): a colour is where in the texture a pixel
// looks, so matching colours within one pixel means matching texture mapping.
TEST_F(SoftwareRasterTest, RoadMapsItsTextureAsTheSubdividedTrianglesDo) {
  Engine engine;
  Scene& s = engine.scene();
  Image ramp(192, 512);
  ramp.Paint(0, 0, 192, 512, [](float x, float y) { return Color{x / 192.0f, y / 512.0f, 0.5f, 1}; });
  GameObject* cam = s.Create("camera");
  cam->transform()->SetLocalEulerAngles({16, 0, 0});
  cam->AddComponent<Camera>()->fieldOfView = 48;
  GameObject* road = s.Create("road");
  road->transform()->SetPosition({0, -0.06f, 60});
  road->transform()->SetLocalScale({1, 7, 1});
  auto* sr = road->AddComponent<SpriteRenderer>();
  sr->sprite = r().MakeSprite("road", ramp, 192 / 8.25f);
  sr->orientation = SpriteOrientation::Floor;
  // Straight behind the ball, off to one side, and far off to the other.
  for (float x : {0.0f, 2.2f, -4.1f}) {
    cam->transform()->SetPosition({x, 13, -20});
    r().SetRasterising(false);
    r().BeginFrame(Color::Black());
    WorldRenderer::Render(r());
    r().EndFrame();
    Frame triangles = ReadBack(r());
    r().SetRasterising(true);
    r().BeginFrame(Color::Black());
    WorldRenderer::Render(r());
    r().EndFrame();
    Frame raster = ReadBack(r());
    EXPECT_EQ(r().lastFrameStats().triangles, 2) << "one polygon";
    int covered = 0;
    for (uint32_t p : raster.px) covered += (p & 255) > 100;
    EXPECT_GT(covered, raster.w * raster.h / 5) << "camera x " << x;
    EXPECT_EQ(FarFromEachOther(raster, triangles, 4), 0) << "camera x " << x;
    EXPECT_EQ(FarFromEachOther(triangles, raster, 4), 0) << "camera x " << x;
  }
  s.DestroyAll();
}

// The play scene's road as the game lays it: a translucent three-lane strip with bright
// rims and dashed dividers, stretched seven times along the level and tinted, seen from
// the play camera; under it a backdrop, over it tiles and a glow.
TEST_F(SoftwareRasterTest, PlaySceneMatchesTheSubdividedTrianglesWithinAPixel) {
  Engine engine;
  Scene& s = engine.scene();
  Image road(192, 512);
  road.Paint(0, 0, 192, 512, [](float x, float y) {
    float ends = std::clamp(std::min(y, 512 - y) / 120.0f, 0.0f, 1.0f);
    float edge = std::min(x, 192 - x);
    Color c{0.03f, 0.03f, 0.05f, 0.55f};
    float rim = std::exp(-edge / 3.0f);
    c = {c.r + (0.95f - c.r) * rim, c.g + (0.95f - c.g) * rim, c.b + (1.0f - c.b) * rim, c.a + (0.95f - c.a) * rim};
    for (float lane : {64.0f, 128.0f}) {
      float k = std::clamp(1.5f - std::fabs(x - lane), 0.0f, 1.0f);
      if (std::fmod(y, 64.0f) < 34.0f) c = {c.r + (0.85f - c.r) * k, c.g + (0.85f - c.g) * k, c.b + (0.9f - c.b) * k, c.a + (0.6f - c.a) * k};
    }
    c.a *= ends;
    return c;
  });
  Image sky(90, 160);
  sky.FillVerticalGradient({0.9f, 0.4f, 0.7f, 1}, {0.1f, 0.02f, 0.2f, 1});
  Image tile(64, 64);
  tile.FillRoundedRect(6, 6, 52, 52, 10, {0.6f, 0.4f, 1.0f, 0.9f});
  Image glow(32, 32);
  glow.FillRadialGradient({16, 16}, 16, {1, 1, 1, 0.8f}, {1, 1, 1, 0});

  GameObject* cam = s.Create("camera");
  cam->transform()->SetPosition({0.4f, 13, -20});
  cam->transform()->SetLocalEulerAngles({16, 0, 0});
  cam->AddComponent<Camera>()->fieldOfView = 48;
  auto add = [&](SpritePtr sprite, Vector3 at, SpriteOrientation o, int order, Vector2 size, Color tint) {
    GameObject* go = s.Create("sprite");
    go->transform()->SetPosition(at);
    auto* sr = go->AddComponent<SpriteRenderer>();
    sr->sprite = std::move(sprite);
    sr->orientation = o;
    sr->sortingOrder = order;
    sr->size = size;
    sr->color = tint;
    return go;
  };
  add(r().MakeSprite("sky", sky, 90 / 36.0f), {0.4f, 90, 380}, SpriteOrientation::Billboard, -100, {420, 750},
      Color::White());
  GameObject* strip = add(r().MakeSprite("road", road, 192 / 8.25f), {0, -0.06f, 60}, SpriteOrientation::Floor, -50, {},
                          {0.75f, 0.8f, 1.0f, 0.85f});
  strip->transform()->SetLocalScale({1, 7, 1});
  SpritePtr tileSprite = r().MakeSprite("tile", tile, 64 / 2.4f);
  for (int i = 0; i < 8; ++i) {
    add(tileSprite, {(i % 3 - 1) * 2.75f, 0, 6.0f * i - 6}, SpriteOrientation::Floor, 1, {}, Color::White());
  }
  SpritePtr glowSprite = r().MakeSprite("glow", glow, 32);
  GameObject* halo = add(glowSprite, {0, 1, 0}, SpriteOrientation::Billboard, 9, {3.8f, 3.8f}, {1, 0.6f, 1, 0.55f});
  halo->GetComponent<SpriteRenderer>()->blendMode = BlendMode::Additive;

  auto draw = [&](bool raster) {
    r().SetRasterising(raster);
    r().BeginFrame({0.02f, 0.01f, 0.07f, 1});
    WorldRenderer::Render(r());
    r().EndFrame();
    return ReadBack(r());
  };
  Frame triangles = draw(false);
  const int subdivided = r().lastFrameStats().triangles;
  Frame raster = draw(true);

  EXPECT_LT(r().lastFrameStats().triangles * 10, subdivided);
  ASSERT_EQ(raster.w, triangles.w);
  ASSERT_EQ(raster.h, triangles.h);

  // Colours agree within a pixel but where nearest texels of the road's thin rims and
  // dashes fall to one side or the other of a pixel (the old triangles drift up to
  // 0.6 pixels): a few pixels in a thousand, along those lines.
  const int total = raster.w * raster.h;
  EXPECT_LT(FarFromEachOther(raster, triangles, 24), total / 300);
  EXPECT_LT(FarFromEachOther(triangles, raster, 24), total / 300);
  long sum = 0;
  for (int i = 0; i < total; ++i) sum += Distance(raster.px[static_cast<size_t>(i)], triangles.px[static_cast<size_t>(i)]);
  // Blending rounds a little differently from SDL's: a unit or two a channel on average.
  EXPECT_LT(static_cast<double>(sum) / total, 2.5);
  s.DestroyAll();
}

// Patches of a translucent panel share their edges: no pixel is left out, none is
// blended twice, whatever the stretch.
TEST_F(SoftwareRasterTest, StretchedTranslucentPanelHasNoSeams) {
  Image card(48, 48, {1, 1, 1, 0.5f});
  SpritePtr panel = r().MakeSprite("panel", card, 100, 16);
  for (float w : {301.3f, 412.0f, 517.7f}) {
    r().BeginFrame(Color::Black());
    r().DrawScreenSprite(panel.get(), 101.4f, 300.6f, w, 233.3f, Color::White());
    r().EndFrame();
    Frame f = ReadBack(r());
    // Inside the box every pixel is the same grey: half white over black.
    const int x0 = static_cast<int>(std::ceil(101.4f * 0.75f)) + 1, x1 = static_cast<int>((101.4f + w) * 0.75f) - 1;
    const int y0 = static_cast<int>(std::ceil(300.6f * 0.75f)) + 1, y1 = static_cast<int>((300.6f + 233.3f) * 0.75f) - 1;
    int off = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) off += std::abs(static_cast<int>(f.At(x, y) & 255) - 128) > 2;
    }
    EXPECT_EQ(off, 0) << "width " << w;
  }
}

// Numbers drawn glyph by glyph from the atlas look as the same line rasterised whole.
TEST_F(SoftwareRasterTest, NumbersFromTheGlyphAtlasMatchTheWholeLine) {
  struct Case {
    const char* text;
    float size;
    bool bold;
  };
  const Case cases[] = {{"0", 110, true}, {"1195", 110, true}, {"40%", 36, false}, {"100%", 20, false},
                        {"7", 64, false}, {"2468013579", 48, true}};
  for (const Case& c : cases) {
    Frame frames[2];
    Vector2 measured[2];
    for (int whole = 0; whole < 2; ++whole) {
      r().SetGlyphAtlas(whole == 0);
      measured[whole] = r().MeasureText(c.text, c.size, c.bold);
      r().BeginFrame(Color::Black());
      r().DrawText(c.text, 0, 200, 720, 200, c.size, Color::White(), TextAlign::Center, c.bold);
      r().EndFrame();
      frames[whole] = ReadBack(r());
    }
    r().SetGlyphAtlas(true);
    EXPECT_NEAR(measured[0].x, measured[1].x, 2.0f) << c.text;
    EXPECT_NEAR(measured[0].y, measured[1].y, 0.5f) << c.text;
    int ink = 0;
    for (uint32_t p : frames[0].px) ink += (p & 255) > 128;
    EXPECT_GT(ink, 20) << c.text;
    EXPECT_LT(FarFromEachOther(frames[0], frames[1], 48), ink / 50 + 2) << c.text;
    EXPECT_LT(FarFromEachOther(frames[1], frames[0], 48), ink / 50 + 2) << c.text;
  }
}

TEST(SoftwareRaster, PolygonsSharingAnEdgeCoverEachPixelOnce) {
  // Additive halves of a slanted quad: a pixel drawn twice reads twice as bright.
  std::vector<uint32_t> px(64 * 64, 0xFF000000u);
  SoftwareRaster raster;
  raster.Begin(px.data(), 64, 64, 64);
  const RasterVertex a{3.3f, 2.1f}, b{60.2f, 9.7f}, c{55.5f, 61.4f}, d{1.2f, 50.3f};
  const RasterVertex first[3] = {a, b, c}, second[3] = {a, c, d};
  const Color one{0.1f, 0.1f, 0.1f, 1};
  raster.FillPolygon(first, 3, nullptr, one, BlendMode::Additive);
  raster.FillPolygon(second, 3, nullptr, one, BlendMode::Additive);
  const uint32_t level = px[static_cast<size_t>(30) * 64 + 30] & 255;
  ASSERT_GT(level, 10u);
  int twice = 0, once = 0;
  for (uint32_t p : px) twice += (p & 255) > level, once += (p & 255) == level;
  EXPECT_EQ(twice, 0);
  EXPECT_GT(once, 2500);
  // The same quad as one polygon covers exactly the same pixels.
  std::vector<uint32_t> whole(64 * 64, 0xFF000000u);
  raster.Begin(whole.data(), 64, 64, 64);
  const RasterVertex quad[4] = {a, b, c, d};
  raster.FillPolygon(quad, 4, nullptr, one, BlendMode::Additive);
  EXPECT_EQ(whole, px);
}

}  // namespace
