// One frame of play on the software renderer at 720×1280: the backdrop, 20 tiles
// (body and outline), the ball, a score text and a toast. The reference is an empty
// frame (clear and present) timed in the same run; counters give both in ms. The
// backdrop alone and the tiles alone show where the time goes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/SdlRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/Window.h"
#include "platform/render/WorldRenderer.h"

using namespace engine;

namespace {

struct Fixture {
  Window window{[] {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Window::Options o;
    o.headless = true;
    o.width = 720;
    o.height = 1280;
    return o;
  }()};
  Engine engine;
  SpritePtr background, blog, stroke, ball, panel;
  GameObject* backdrop = nullptr;

  Fixture() {
    Renderer& r = *window.renderer();
    Image bg(360, 640);
    bg.FillVerticalGradient({0.05f, 0.01f, 0.12f, 1}, {0.2f, 0.05f, 0.3f, 1});
    background = r.MakeSprite("background", bg, 10);
    Image tile(256, 256);
    tile.FillRoundedRectGradient(22, 22, 212, 212, 34, {0.8f, 0.5f, 1, 1}, {0.4f, 0.2f, 0.8f, 1});
    blog = r.MakeSprite("blog", tile, 256 / 2.4f);
    Image ring(256, 256);
    ring.StrokeRoundedRect(20, 20, 216, 216, 36, 7, {1, 0.9f, 1, 1});
    stroke = r.MakeSprite("stroke", ring, 256 / 2.4f);
    Image sphere(128, 128);
    sphere.FillCircle({64, 64}, 50, {0.9f, 0.85f, 1, 1});
    ball = r.MakeSprite("ball", sphere, 128);
    Image card(200, 100);
    card.FillRoundedRect(0, 0, 200, 100, 40, {0.15f, 0.08f, 0.3f, 0.95f});
    panel = r.MakeSprite("panel", card, 100, 44);

    Scene& s = engine.scene();
    GameObject* cam = s.Create("camera");
    cam->transform()->SetPosition({0, 7, -8.5f});
    cam->transform()->SetLocalEulerAngles({24, 0, 0});
    cam->AddComponent<Camera>();
    backdrop = Add(background, {0, 120, 280}, SpriteOrientation::Billboard, -100, {380, 680});
    for (int i = 0; i < 20; ++i) {
      Vector3 at{(i % 3 - 1) * 2.75f, 0, 9.0f * i};
      Add(blog, at, SpriteOrientation::Floor, 0, {});
      Add(stroke, at, SpriteOrientation::Floor, 1, {});
    }
    Add(ball, {0, 2, 3}, SpriteOrientation::Billboard, 10, {});
  }

  GameObject* Add(SpritePtr sprite, Vector3 at, SpriteOrientation o, int order, Vector2 size) {
    GameObject* go = engine.scene().Create("sprite");
    go->transform()->SetPosition(at);
    auto* r = go->AddComponent<SpriteRenderer>();
    r->sprite = std::move(sprite);
    r->orientation = o;
    r->sortingOrder = order;
    r->size = size;
    return go;
  }

  void EmptyFrame() {
    Renderer& r = *window.renderer();
    r.BeginFrame({0, 0, 0, 1});
    r.EndFrame();
  }

  void BackgroundOnly(bool screen) {
    Renderer& r = *window.renderer();
    r.BeginFrame({0, 0, 0, 1});
    if (screen) {
      r.DrawScreenSprite(background.get(), 0, 0, 720, 1280, Color::White());
    } else {
      // Only the tiles: the backdrop is switched off for this pass.
      backdrop->SetActive(false);
      WorldRenderer::Render(r);
      backdrop->SetActive(true);
    }
    r.EndFrame();
  }

  void GameFrame() {
    Renderer& r = *window.renderer();
    r.BeginFrame({0, 0, 0, 1});
    WorldRenderer::Render(r);
    r.DrawText("128", 0, 80, 720, 140, 120, Color::White(), TextAlign::Center, true);
    r.DrawScreenSprite(panel.get(), 110, 1110, 500, 90, Color::White());
    r.DrawText("Not enough coins", 110, 1110, 500, 90, 34, Color::White());
    r.EndFrame();
  }
};

Fixture& Shared();

double MedianMs(std::vector<double>& v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

template <typename Fn>
double TimeMs(Fn&& fn) {
  auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_GameFrame(benchmark::State& state) {
  Fixture& f = Shared();
  if (!f.window.ok()) {
    state.SkipWithError("no headless window");
    return;
  }
  std::vector<double> frame, empty;
  frame.reserve(4096);
  empty.reserve(4096);
  f.GameFrame();  // warm the text cache
  int triangles = f.window.renderer()->lastFrameStats().triangles;
  for (auto _ : state) {
    frame.push_back(TimeMs([&] { f.GameFrame(); }));
    state.PauseTiming();
    empty.push_back(TimeMs([&] { f.EmptyFrame(); }));
    state.ResumeTiming();
  }
  double fm = MedianMs(frame), em = MedianMs(empty);
  state.counters["frame_median_ms"] = fm;
  state.counters["empty_median_ms"] = em;
  state.counters["ratio_vs_empty"] = em > 0 ? fm / em : 0;
  state.counters["triangles"] = triangles;
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

Fixture& Shared() {
  static Fixture f;
  return f;
}

void BM_BackgroundScreen(benchmark::State& state) {
  for (auto _ : state) Shared().BackgroundOnly(true);
}
BENCHMARK(BM_BackgroundScreen)->Unit(benchmark::kMillisecond);

void BM_TilesAndBall(benchmark::State& state) {
  for (auto _ : state) Shared().BackgroundOnly(false);
}
BENCHMARK(BM_TilesAndBall)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
