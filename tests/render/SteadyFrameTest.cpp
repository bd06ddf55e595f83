/*
 * Checks that drawing settles down: once a frame's texts and buffers exist, later frames must
 * neither allocate nor rasterise text. The global allocation operators are replaced so that
 * g_allocations rises with each plain new in the program, and the tests compare its value before
 * and after a span of frames. The renderer's per-frame textRenders figure covers the text side.
 * Each test opens its own headless window, warms up with one or more frames or prepared texts, and
 * only then measures, so the order of warm-up and reading the counter matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <new>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SdlRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "platform/render/Window.h"
#include "platform/render/WorldRenderer.h"

// Counts every allocation made through operator new in this test program.
namespace {
// Atomic because operator new may run on any thread; only differences between two readings mean
// anything, since start-up code has already raised it.
std::atomic<long> g_allocations{0};
}

// A request for zero bytes must still give a non-null pointer, and malloc(0) may return null,
// which would be taken here for exhausted memory; hence at least one byte.
void* operator new(std::size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Goes to malloc itself instead of through the single-object form, so an array counts once, not
// twice.
void* operator new[](std::size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// These operators pair with the ones above, which take their memory from malloc; g++ 12 at
// -O2 sees only the free() of memory "from operator new" (a false -Wmismatched-new-delete).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
// The compiler may call the sized forms instead of the plain ones, so they too must hand the
// memory back to free.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

using namespace engine;

namespace {

TEST(SteadyFrame, AFrameLikeTheLastAllocatesNothing) {
  // SDL reads this variable when its video part starts, so it has to be set before the Window is
  // built; the last argument overwrites a value already present.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  Window::Options o;
  o.headless = true;
  o.width = 360;
  o.height = 640;
  Window window(o);
  ASSERT_TRUE(window.ok());
  SdlRenderer& r = *window.renderer();
  Engine engine;
  Scene& s = engine.scene();
  GameObject* cam = s.Create("camera");
  cam->transform()->SetPosition({0, 7, -8.5f});
  cam->transform()->SetLocalEulerAngles({24, 0, 0});
  cam->AddComponent<Camera>();
  SpritePtr tile = r.MakeSprite("blog", Image(64, 64, {0.5f, 0.8f, 1, 1}), 64 / 2.4f);
  SpritePtr frame = r.MakeSprite("frame", Image(48, 48, {1, 0.4f, 0.6f, 1}), 100, 16);
  for (int i = 0; i < 20; ++i) {
    GameObject* go = s.Create("tile");
    // Three columns running into the distance: i = 4 gives x = (1 - 1) * 2.75 = 0 and z = 36.
    go->transform()->SetPosition({(i % 3 - 1) * 2.75f, 0, 9.0f * i});
    auto* sr = go->AddComponent<SpriteRenderer>();
    sr->sprite = tile;
    sr->orientation = SpriteOrientation::Floor;
  }
  GameObject* road = s.Create("road");
  road->transform()->SetPosition({0, -0.05f, 30});
  auto* strip = road->AddComponent<SpriteRenderer>();
  strip->sprite = tile;
  strip->orientation = SpriteOrientation::Floor;
  strip->drawMode = SpriteDrawMode::Sliced;
  strip->size = {8.25f, 80};
  GameObject* label = s.Create("label");
  label->transform()->SetPosition({0, 1.5f, 18});
  label->AddComponent<TextMesh>()->text = "SPEED UP";
  GameObject* sparks = s.Create("sparks");
  auto* ps = sparks->AddComponent<ParticleSystem>(64);
  ps->sprite = tile;

  // One frame touching sprites, a sliced strip, world text, particles, a radially filled panel,
  // screen text and text measuring, so an allocation in any of these paths shows up in the count.
  auto drawFrame = [&] {
    ps->Emit(20);
    ps->Simulate(1 / 60.0f);
    r.BeginFrame(Color::Black());
    WorldRenderer::Render(r);
    r.DrawScreenSprite(frame.get(), 40, 40, 300, 80, Color::White(), 5, {0.5f, 0.5f}, FillMethod::Radial360, 0.6f);
    r.DrawText("Score 42", 0, 0, 360, 100, 40, Color::White());
    (void)r.MeasureText("Score 42", 40);
    r.EndFrame();
  };
  // Read after the scene is built, so that only drawing is counted.
  long start = g_allocations.load();
  drawFrame();
  EXPECT_GT(g_allocations.load() - start, 0);  // the first frame rasterises its texts
  // This frame lies outside both measured spans, leaving room for anything that still grows on a
  // second frame.
  drawFrame();
  long before = g_allocations.load();
  drawFrame();
  EXPECT_EQ(g_allocations.load() - before, 0);
  s.DestroyAll();
}

TEST(SteadyFrame, AScoreThatChangesEveryFrameRasterisesNothingOnceItsSizeWasSeen) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  Window::Options o;
  o.headless = true;
  o.width = 360;
  o.height = 640;
  Window window(o);
  ASSERT_TRUE(window.ok());
  SdlRenderer& r = *window.renderer();
  // Formats into stack buffers and passes views of them, so the test adds no allocations of its
  // own to the count. The percentage wraps after 100: score 100 gives "100%", score 101 gives
  // "0%".
  auto drawFrame = [&](int score) {
    char text[16];
    int n = std::snprintf(text, sizeof text, "%d", score);
    char percent[16];
    int m = std::snprintf(percent, sizeof percent, "%d%%", score % 101);
    r.BeginFrame(Color::Black());
    r.DrawText(std::string_view(text, static_cast<size_t>(n)), 0, 0, 720, 140, 110, Color::White(), TextAlign::Center,
               true);
    (void)r.MeasureText(std::string_view(text, static_cast<size_t>(n)), 110, true);
    r.DrawText(std::string_view(percent, static_cast<size_t>(m)), 360, 700, 0, 0, 36, Color::White());
    r.EndFrame();
  };
  // Only "0" and "0%" are drawn here, yet the later scores bring in the other digits, so one frame
  // at each size has to be enough for all of them.
  drawFrame(0);
  long before = g_allocations.load();
  for (int score = 1; score < 400; ++score) {
    drawFrame(score);
    // Checked inside the counted span, so a passing expectation must not allocate either.
    EXPECT_EQ(r.lastFrameStats().textRenders, 0) << score;
  }
  EXPECT_EQ(g_allocations.load() - before, 0);
}

TEST(SteadyFrame, TextsPreparedAtEverySizeDrawAtAnySizeWithNoNewRaster) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  Window::Options o;
  o.headless = true;
  o.width = 360;
  o.height = 640;
  Window window(o);
  ASSERT_TRUE(window.ok());
  SdlRenderer& r = *window.renderer();
  r.BeginFrame(Color::Black());  // the output scale is known from the first frame on
  r.EndFrame();
  struct Case {
    std::string_view prepared;
    std::string_view drawn[3];
    float minSize, maxSize;
  };
  // A world text that grows from a speck to beyond the largest raster; numbers share
  // one prepared set of digits; a text prepared for a range of sizes.
  const Case cases[] = {
      {"SPEED UP", {"SPEED UP", "SPEED UP", "SPEED UP"}, 0, 1e9f},
      {"100%", {"7%", "42%", "1196"}, 0, 1e9f},
      {"PERFECT", {"PERFECT", "PERFECT", "PERFECT"}, 30, 90},
  };
  for (const Case& c : cases) {
    r.PrepareText(c.prepared, true, TextAlign::Center, c.minSize, c.maxSize);
    // A size of 0 would stay 0 under multiplication and never end the loop, so the sweep starts at
    // 1 or more. The cap of 1200 keeps the open-ended cases to about 550 sizes.
    const float from = std::max(c.minSize, 1.0f), to = std::min(c.maxSize, 1200.0f);
    for (float size = from; size <= to; size *= 1.013f) {
      r.BeginFrame(Color::Black());
      for (std::string_view text : c.drawn) {
        r.DrawText(text, 180, 320, 0, 0, size, Color::White(), TextAlign::Center, true);
      }
      r.EndFrame();
      EXPECT_EQ(r.lastFrameStats().textRenders, 0) << c.prepared << " at " << size;
    }
  }
  // Unprepared, the same sweep rasterises as it goes.
  int made = 0;
  // "GREAT" was never prepared, and the digits above were prepared in bold only while "2026" is
  // drawn plain. The sweep takes about 180 frames, and the per-frame figures are summed.
  for (float size = 20; size <= 200; size *= 1.013f) {
    r.BeginFrame(Color::Black());
    r.DrawText("GREAT", 180, 320, 0, 0, size, Color::White(), TextAlign::Center, true);
    r.DrawText("2026", 180, 320, 0, 0, size, Color::White(), TextAlign::Center, false);
    r.EndFrame();
    made += r.lastFrameStats().textRenders;
  }
  EXPECT_GT(made, 20);
}

}  // namespace
