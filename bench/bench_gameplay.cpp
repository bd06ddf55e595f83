// One frame of the gameplay scene in play — the ball hopping, six and more tiles out
// with their texts and stars, the camera following, the tweens of landed tiles, the
// autoplay finger's drags routed through the UI — with the world pass drawn through a
// renderer that draws nothing, so the figure is the game's own work; the reference is
// the 16.7 ms of a 60 fps frame. Aim: a small fraction of it.
//
// Also printed: heap allocations per frame over a minute of play, each frame drawn
// whole by the real renderer (software, headless) — counted by a malloc of this
// program's own, so the libraries' allocations count too; aim: none. And the beat
// sync of a whole five-loop level played by the autoplay finger with the null audio
// device on the virtual clock: at every landing, the song's play position at the
// landing instant against the tile's beat within its loop (aim: max under 5 ms).
#include <benchmark/benchmark.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "bench_median_reporter.h"
#include "bench_play_scene.h"
#include "data/BeatData.h"
#include "data/DataHelper.h"
#include "data/GameSetting.h"
#include "data/SongData.h"
#include "gameplay/GameCore.h"
#include "gameplay/GameplayScene.h"
#include "gameplay/LandingProbe.h"
#include "gameplay/PlaneManager.h"
#include "gameplay/PlayerManager.h"
#include "gameplay/SpectrumHelper.h"
#include "gameplay/SpriteManager.h"
#include "gameplay/art/ArtBook.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/render/NullRenderer.h"
#include "platform/render/SdlRenderer.h"
#include "platform/render/Window.h"
#include "platform/render/WorldRenderer.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/ui/EventSystem.h"
#include "ui/UIGameMenu.h"
#include "ui/UIManager.h"

// --- counting allocator: every malloc of the main thread, only while asked ----------

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
std::atomic<long> g_bytes{0};
pthread_t g_mainThread;

inline void Count(std::size_t n) {
  if (g_counting.load(std::memory_order_relaxed) && pthread_equal(pthread_self(), g_mainThread)) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    g_bytes.fetch_add(static_cast<long>(n), std::memory_order_relaxed);
  }
}
}  // namespace

#if !defined(__SANITIZE_ADDRESS__)
// The C library's allocator, counted: SDL, FreeType and HarfBuzz allocate through it.
extern "C" {
void* malloc(std::size_t n) {
  Count(n);
  return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
  Count(n * size);
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
  Count(n);
  return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
void* aligned_alloc(std::size_t align, std::size_t n) {
  Count(n);
  return __libc_memalign(align, n);
}
void* memalign(std::size_t align, std::size_t n) {
  Count(n);
  return __libc_memalign(align, n);
}
int posix_memalign(void** out, std::size_t align, std::size_t n) {
  Count(n);
  *out = __libc_memalign(align, n);
  return *out ? 0 : 12;  // ENOMEM
}
}
#endif

namespace {
void* Allocate(std::size_t n) {
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* AllocateAligned(std::size_t n, std::align_val_t a) {
  const std::size_t align = static_cast<std::size_t>(a);
  if (void* p = std::aligned_alloc(align, (n + align - 1) / align * align)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

using tovo::GameCore;
using tovo::UIManager;
using tovo::UIState;

const tovo::ArtBook& Art() {
  static engine::NullRenderer renderer;
  static tovo::ArtBook art = [] {
    tovo::ArtBook a;
    a.Build(renderer);
    return a;
  }();
  return art;
}

engine::NullRenderer& NoDrawing() {
  static engine::NullRenderer renderer;
  return renderer;
}

struct PlayScene : benchplay::PlayScene {
  explicit PlayScene(double songSeconds, bool keepBeatPhase = true)
      : benchplay::PlayScene(NoDrawing(), Art(), songSeconds, Draw::World, keepBeatPhase) {}
};

// The real renderer, headless (the software renderer), with the game's art painted on it.
struct DrawnStage {
  DrawnStage() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    engine::Window::Options o;
    o.headless = true;
    o.width = 540;
    o.height = 960;
    window = std::make_unique<engine::Window>(o);
    if (window->ok()) art.Build(*window->renderer());
  }
  std::unique_ptr<engine::Window> window;
  tovo::ArtBook art;
};

struct AllocSummary {
  bool ran = false;
  double median = 0, mean = 0, max = 0, bytes = 0;
};
AllocSummary g_allocSummary[2];  // first and second minute of play

void BM_GameplayFrame(benchmark::State& state) {
  PlayScene scene(600);
  for (int i = 0; i < 600; ++i) scene.Frame();  // ten seconds in: tiles landed, lingering, texts out
  int frames = 0;
  for (auto _ : state) {
    scene.Frame();
    // Long runs start over, so every frame measured is one of play.
    if (++frames == 9000) {
      state.PauseTiming();
      UIManager::SetState(UIState::RESTART);
      UIManager::SetState(UIState::PREPLAY);
      for (int i = 0; i < 300; ++i) scene.Frame();
      frames = 0;
      state.ResumeTiming();
    }
  }
  state.counters["tiles_out"] =
      static_cast<double>(scene.engine.pool().SpawnedCount(&scene.g.plane->planeTemplate));
  if (!scene.Playing()) state.SkipWithError("the ball left the play state");
}

// Counted over two minutes of play (one of the level's loops restarting the song),
// each drawn whole by the real renderer as the windowed game draws it: world, HUD, present.
void BM_FrameAllocations(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    DrawnStage stage;
    if (!stage.window->ok()) {
      state.SkipWithError("no headless window");
      return;
    }
    benchplay::PlayScene scene(*stage.window->renderer(), stage.art, 600, benchplay::PlayScene::Draw::Whole);
    for (int i = 0; i < 600; ++i) scene.Frame();
    state.ResumeTiming();
    // Two minutes counted apart: in the first, texts meet most of their sizes for the
    // first time (each is rasterised once); the second is play as it goes on.
    for (int minute = 0; minute < 2; ++minute) {
      std::vector<long> perFrame;
      perFrame.reserve(3600);
      const long bytesBefore = g_bytes.load();
      long total = 0;
      for (int i = 0; i < 3600; ++i) {
        const long before = g_allocations.load();
        g_counting = true;
        scene.Frame();
        g_counting = false;
        perFrame.push_back(g_allocations.load() - before);
        total += perFrame.back();
      }
      std::sort(perFrame.begin(), perFrame.end());
      const double frames = static_cast<double>(perFrame.size());
      AllocSummary& sum = g_allocSummary[minute];
      sum = {true, static_cast<double>(perFrame[perFrame.size() / 2]), static_cast<double>(total) / frames,
             static_cast<double>(perFrame.back()), static_cast<double>(g_bytes.load() - bytesBefore) / frames};
      const std::string m = minute == 0 ? "first_minute_" : "second_minute_";
      state.counters[m + "median"] = sum.median;
      state.counters[m + "mean"] = sum.mean;
      state.counters[m + "max"] = sum.max;
    }
    state.counters["landings"] = static_cast<double>(scene.probe->landings.size());
    if (!scene.Playing()) state.SkipWithError("the ball left the play state");
  }
}

struct SyncResult {
  bool ran = false;
  tovo::LandingProbe::Sync sync;
};
SyncResult g_sync[2];  // with the beat's phase kept, without

// A whole five-loop level of a 40 s song, to its end.
void BeatSync(benchmark::State& state, bool keepBeatPhase) {
  for (auto _ : state) {
    PlayScene scene(40, keepBeatPhase);
    int completed = -1;
    tovo::PlayerManager::OnPlayerDead.Subscribe([&completed](bool c) { completed = c ? 1 : 0; }, &completed);
    for (int i = 0; i < 60 * 400 && UIManager::State() != UIState::GAMEOVER; ++i) scene.Frame();
    tovo::PlayerManager::OnPlayerDead.UnsubscribeAll(&completed);
    const tovo::LandingProbe::Sync sync = scene.probe->Summarize();
    g_sync[keepBeatPhase ? 0 : 1] = {true, sync};
    state.counters["landings"] = sync.count;
    state.counters["mean_ms"] = sync.meanMs;
    state.counters["max_ms"] = sync.maxMs;
    state.counters["spotted_late_mean_ms"] = sync.meanLateMs;
    state.counters["spotted_late_max_ms"] = sync.maxLateMs;
    state.counters["completed"] = completed;
    state.counters["tiles"] = static_cast<double>(GameCore::AllBeats().size());
  }
}
void BM_BeatSync(benchmark::State& state) { BeatSync(state, true); }
// As the hop clock would run if every landing restarted it at zero.
void BM_BeatSyncWithoutPhase(benchmark::State& state) { BeatSync(state, false); }

void Settings(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_GameplayFrame)->Apply(Settings);
BENCHMARK(BM_FrameAllocations)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeatSync)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeatSyncWithoutPhase)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  g_mainThread = pthread_self();
  engine::Log::SetEcho(false);
  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto frame = reporter.medians.find("BM_GameplayFrame");
  if (frame != reporter.medians.end()) {
    std::printf("\nGameplay frame median %.1f us = %.2f %% of the 16.7 ms frame\n", frame->second,
                100.0 * frame->second / (1e6 / 60.0));
  }
  for (int minute = 0; minute < 2; ++minute) {
    const AllocSummary& a = g_allocSummary[minute];
    if (!a.ran) continue;
    std::printf("Allocations per drawn frame of play, %s minute (real renderer, 540x960): median %.0f, mean %.3f, "
                "max %.0f; %.0f bytes a frame on average (aim: 0)\n",
                minute == 0 ? "first" : "second", a.median, a.mean, a.max, a.bytes);
  }
  for (int i = 0; i < 2; ++i) {
    if (!g_sync[i].ran) continue;
    const tovo::LandingProbe::Sync& s = g_sync[i].sync;
    std::printf("Beat sync%s: %d landings, song position vs beat mean %.4f ms, max %.4f ms "
                "(landing frames came late by mean %.1f ms, max %.1f ms)\n",
                i == 0 ? "" : " (hop clock restarted at 0 on every landing)", s.count, s.meanMs, s.maxMs, s.meanLateMs,
                s.maxLateMs);
  }
  benchmark::Shutdown();
  return 0;
}
