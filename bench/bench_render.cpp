// One drawn frame of the play scene as the game draws it — the theme's backdrop, the
// road, the tiles with their outlines, texts and stars, the ball with its halo and
// shadow, the sparks, and the HUD score — ten seconds into an autoplayed level, with
// the real art on the real renderer, at 540×960 and 720×1280.
//
// References measured in the same run: the same frame's pictures drawn by a plain
// loop of textured quads (each picture's screen box as one SDL_RenderCopy, no
// perspective), and the 16.7 ms of a 60 fps frame.
//
// Wall times are the figures; the drawing thread's CPU time is printed beside them, as
// a machine shared with other work stretches the wall time of a frame it preempts.
//
// With TOVO_BENCH_WINDOW=1 (under a display, for example xvfb-run) the frame is also
// drawn in a real window with the accelerated renderer; its figures are the CPU time of
// the drawing thread and of the whole process (the driver's threads too) per frame, beside
// the wall time of the frame, and beside the least a frame in that window can cost: one
// full-window texture copied and presented, measured the same way in the same run.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_play_scene.h"
#include "platform/render/CameraView.h"
#include "platform/render/SdlRenderer.h"
#include "platform/render/SdlTexture.h"
#include "platform/render/Window.h"

using namespace engine;

namespace {

constexpr double kFrameBudgetMs = 1000.0 / 60.0;

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double ProcessCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The window stages need a display; the software stages' hints must not hold them to the
// offscreen driver and the software renderer.
bool WindowWanted(benchmark::State& state) {
  const char* want = std::getenv("TOVO_BENCH_WINDOW");
  if (!want || std::string(want) != "1") {
    state.SkipWithError("set TOVO_BENCH_WINDOW=1 under a display to measure the accelerated renderer");
    return false;
  }
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
  SDL_ResetHints();
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  return true;
}

// Stands in for the renderer for one frame and writes down each picture's screen box
// and texture, for the plain-quad reference to draw again.
class QuadRecorder final : public Renderer {
 public:
  struct Quad {
    SDL_Texture* texture;
    SDL_FRect box;
    SDL_Color tint;
    bool additive;
  };
  explicit QuadRecorder(SdlRenderer& real) : real_(real) { quads.reserve(4096); }

  int canvasWidth() const override { return real_.canvasWidth(); }
  int canvasHeight() const override { return real_.canvasHeight(); }
  std::shared_ptr<Texture> CreateTexture(const Image& image) override { return real_.CreateTexture(image); }
  void BeginFrame(Color) override { quads.clear(); }
  void EndFrame() override {}
  void SetCamera(const CameraView& camera) override { camera_ = CameraBasis(camera); }
  void DrawWorldQuadRegion(const Sprite& sprite, const Vector3 corners[4], Color tint, TextureRegion,
                           BlendMode blend) override {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int i = 0; i < 4; ++i) {
      Vector3 v = camera_.ToView(corners[i]);
      v.z = std::max(v.z, camera_.nearClip);
      Vector2 s = camera_.Project(v);
      x0 = std::min(x0, s.x), y0 = std::min(y0, s.y), x1 = std::max(x1, s.x), y1 = std::max(y1, s.y);
    }
    Add(Native(&sprite), x0, y0, x1 - x0, y1 - y0, tint, blend == BlendMode::Additive);
  }
  void DrawScreenSprite(const Sprite* sprite, float x, float y, float w, float h, Color tint, float, Vector2,
                        FillMethod, float) override {
    Add(Native(sprite), x, y, w, h, tint, false);
  }
  void DrawScreenRect(float x, float y, float w, float h, Color color) override {
    Add(nullptr, x, y, w, h, color, false);
  }
  void DrawText(std::string_view text, float x, float y, float w, float h, float size, Color color, TextAlign,
                bool bold) override {
    Vector2 m = real_.MeasureText(text, size, bold);
    float bx = w > 0 ? x + (w - m.x) * 0.5f : x - m.x * 0.5f, by = h > 0 ? y + (h - m.y) * 0.5f : y - m.y * 0.5f;
    Add(real_.TextTexture(text, size, bold), bx, by, m.x, m.y, color, false);
  }
  Vector2 MeasureText(std::string_view text, float size, bool bold) override { return real_.MeasureText(text, size, bold); }
  bool SaveScreenshot(const std::string&) override { return false; }

  // The recorded frame as plain quads, with SDL's own copy.
  void Replay() {
    SDL_Renderer* r = real_.native();
    SDL_SetRenderDrawColor(r, 5, 3, 18, 255);
    SDL_RenderClear(r);
    for (const Quad& q : quads) {
      if (!q.texture) {
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(r, q.tint.r, q.tint.g, q.tint.b, q.tint.a);
        SDL_RenderFillRectF(r, &q.box);
        continue;
      }
      SDL_SetTextureBlendMode(q.texture, q.additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
      SDL_SetTextureColorMod(q.texture, q.tint.r, q.tint.g, q.tint.b);
      SDL_SetTextureAlphaMod(q.texture, q.tint.a);
      SDL_RenderCopyF(r, q.texture, nullptr, &q.box);
      SDL_SetTextureColorMod(q.texture, 255, 255, 255);
      SDL_SetTextureAlphaMod(q.texture, 255);
    }
    SDL_RenderPresent(r);
  }

  std::vector<Quad> quads;

 private:
  static SDL_Texture* Native(const Sprite* s) {
    if (!s || !s->texture) return nullptr;
    auto* t = dynamic_cast<const SdlTexture*>(s->texture.get());
    return t ? t->native() : nullptr;
  }
  static uint8_t Byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
  void Add(SDL_Texture* t, float x, float y, float w, float h, Color c, bool additive) {
    if (w <= 0 || h <= 0 || c.a <= 0) return;
    quads.push_back({t, {x, y, w, h}, {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}, additive});
  }

  SdlRenderer& real_;
  CameraBasis camera_;
};

// A window of one size with the game's art and a level ten seconds into play.
struct Stage {
  Stage(int width, int height, bool headless) {
    Window::Options o;
    o.headless = headless;
    o.width = width;
    o.height = height;
    window = std::make_unique<Window>(o);
    if (!window->ok()) return;
    art.Build(*window->renderer());
    scene = std::make_unique<benchplay::PlayScene>(*window->renderer(), art, 600, benchplay::PlayScene::Draw::Nothing);
    for (int i = 0; i < 600; ++i) scene->Frame();
    ok = scene->Playing();
  }
  ~Stage() {
    scene.reset();
    art = {};
  }
  SdlRenderer& renderer() { return *window->renderer(); }

  std::unique_ptr<Window> window;
  tovo::ArtBook art;
  std::unique_ptr<benchplay::PlayScene> scene;
  bool ok = false;
  int frames = 0;

  // One frame of play, not timed; keeps every measured frame one of play.
  void Advance() {
    scene->Frame();
    if (++frames == 9000) {
      scene->Restart();
      for (int i = 0; i < 600; ++i) scene->Frame();
      frames = 0;
    }
  }
};

std::map<std::string, double> g_medians;  // name → median ms
std::map<std::string, double> g_extra;

enum class Path { Raster, SdlTriangles, Quads };

void Software(benchmark::State& state, Path path) {
  const bool quads = path == Path::Quads;
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
  Stage stage(w, h, true);
  if (!stage.ok) {
    state.SkipWithError("no headless window, or the ball left the play state");
    return;
  }
  QuadRecorder recorder(stage.renderer());
  stage.renderer().SetRasterising(path != Path::SdlTriangles);
  std::vector<double> ms, cpu;
  ms.reserve(8192);
  cpu.reserve(8192);
  int triangles = 0;
  for (auto _ : state) {
    stage.Advance();
    if (quads) {
      benchplay::DrawFrame(recorder);
      (void)stage.renderer().lastFrameStats();
    }
    auto t0 = std::chrono::steady_clock::now();
    const double c0 = ThreadCpuMs();
    if (quads) {
      recorder.Replay();
    } else {
      benchplay::DrawFrame(stage.renderer());
    }
    cpu.push_back(ThreadCpuMs() - c0);
    double t = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(t / 1000.0);
    ms.push_back(t);
    triangles = stage.renderer().lastFrameStats().triangles;
  }
  double m = Median(ms);
  std::string key = std::string(quads ? "quads " : path == Path::SdlTriangles ? "sdl " : "frame ") + std::to_string(w) +
                    "x" + std::to_string(h);
  g_medians[key] = m;
  g_medians[key + " cpu"] = Median(cpu);
  state.counters["median_ms"] = m;
  state.counters["cpu_median_ms"] = Median(cpu);
  state.counters["of_60fps_frame"] = m / kFrameBudgetMs;
  if (quads) {
    state.counters["quads"] = static_cast<double>(recorder.quads.size());
  } else {
    state.counters["triangles"] = triangles;
  }
}

void BM_PlayFrame(benchmark::State& state) { Software(state, Path::Raster); }
// The same frame through SDL's own triangles, the floor planes subdivided (the renderer's
// path on GPUs, and the software renderer's before it drew frames itself).
void BM_PlayFrameThroughSdlTriangles(benchmark::State& state) { Software(state, Path::SdlTriangles); }
void BM_PlainQuadLoop(benchmark::State& state) { Software(state, Path::Quads); }

// A real window with the accelerated renderer, where one is to be had.
void BM_AcceleratedFrame(benchmark::State& state) {
  if (!WindowWanted(state)) return;
  Stage stage(720, 1280, false);
  if (!stage.ok || stage.renderer().software()) {
    state.SkipWithError(stage.ok ? "only the software renderer here" : "no window");
    return;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(stage.renderer().native(), &info);
  std::vector<double> cpu, process, wall;
  for (auto _ : state) {
    stage.Advance();
    SDL_PumpEvents();
    auto t0 = std::chrono::steady_clock::now();
    double c0 = ThreadCpuMs(), p0 = ProcessCpuMs();
    benchplay::DrawFrame(stage.renderer());
    double c = ThreadCpuMs() - c0, p = ProcessCpuMs() - p0;
    double t = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(t / 1000.0);
    cpu.push_back(c);
    process.push_back(p);
    wall.push_back(t);
  }
  g_medians["accelerated cpu"] = Median(cpu);
  g_medians["accelerated process"] = Median(process);
  g_medians["accelerated wall"] = Median(wall);
  state.counters["cpu_median_ms"] = Median(cpu);
  state.counters["process_cpu_median_ms"] = Median(process);
  state.counters["wall_median_ms"] = Median(wall);
  state.SetLabel(info.name);
}

// The same window presenting one full-window texture a frame: the floor of a frame there.
void BM_AcceleratedPresentOnly(benchmark::State& state) {
  if (!WindowWanted(state)) return;
  Window::Options o;
  o.width = 720;
  o.height = 1280;
  Window window(o);
  if (!window.ok() || window.renderer()->software()) {
    state.SkipWithError(window.ok() ? "only the software renderer here" : "no window");
    return;
  }
  SDL_Renderer* r = window.renderer()->native();
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(r, &w, &h);
  SDL_Texture* texture = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
  SDL_UpdateTexture(texture, nullptr, pixels.data(), w * 4);
  std::vector<double> process, wall;
  for (auto _ : state) {
    SDL_PumpEvents();
    auto t0 = std::chrono::steady_clock::now();
    double p0 = ProcessCpuMs();
    SDL_RenderClear(r);
    SDL_RenderCopy(r, texture, nullptr, nullptr);
    SDL_RenderPresent(r);
    double p = ProcessCpuMs() - p0;
    double t = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(t / 1000.0);
    process.push_back(p);
    wall.push_back(t);
  }
  SDL_DestroyTexture(texture);
  g_medians["present process"] = Median(process);
  g_medians["present wall"] = Median(wall);
  state.counters["process_cpu_median_ms"] = Median(process);
  state.counters["wall_median_ms"] = Median(wall);
}

BENCHMARK(BM_PlayFrame)->Args({540, 960})->Args({720, 1280})->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlayFrameThroughSdlTriangles)->Args({540, 960})->Args({720, 1280})->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainQuadLoop)->Args({540, 960})->Args({720, 1280})->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_AcceleratedFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_AcceleratedPresentOnly)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  engine::Log::SetEcho(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\nSoftware renderer, play scene (medians):\n");
  for (const char* size : {"540x960", "720x1280"}) {
    auto f = g_medians.find(std::string("frame ") + size), q = g_medians.find(std::string("quads ") + size);
    if (f == g_medians.end()) continue;
    const double fc = g_medians[std::string("frame ") + size + " cpu"];
    std::printf("  %-9s frame %.2f ms = %.0f %% of the 16.7 ms frame (CPU %.2f ms)", size, f->second,
                100 * f->second / kFrameBudgetMs, fc);
    if (q != g_medians.end() && q->second > 0) {
      const double qc = g_medians[std::string("quads ") + size + " cpu"];
      std::printf("; plain textured-quad loop %.2f ms (CPU %.2f ms): frame = %.2f x the quad loop (CPU %.2f x)",
                  q->second, qc, f->second / q->second, qc > 0 ? fc / qc : 0.0);
    }
    auto t = g_medians.find(std::string("sdl ") + size);
    if (t != g_medians.end() && t->second > 0) {
      std::printf("\n            through SDL's subdivided triangles %.2f ms (CPU %.2f ms): frame = %.2f x that", t->second,
                  g_medians[std::string("sdl ") + size + " cpu"], f->second / t->second);
    }
    std::printf("\n");
  }
  auto a = g_medians.find("accelerated cpu");
  if (a != g_medians.end()) {
    std::printf("Accelerated renderer, 720x1280 window: %.3f ms of CPU (%.1f %% of the 16.7 ms frame), %.2f ms wall\n",
                a->second, 100 * a->second / kFrameBudgetMs, g_medians["accelerated wall"]);
    const double whole = g_medians["accelerated process"];
    auto floor = g_medians.find("present process");
    std::printf("  whole process %.3f ms of CPU a frame", whole);
    if (floor != g_medians.end() && floor->second > 0) {
      std::printf("; one full-window texture presented %.3f ms (%.2f ms wall): frame = %.2f x that", floor->second,
                  g_medians["present wall"], whole / floor->second);
    }
    std::printf("\n");
  }
  benchmark::Shutdown();
  return 0;
}
