// One frame of the gameplay scene in play — the ball hopping, six and more tiles out
// with their texts and stars, the camera following, the tweens of landed tiles, the
// autoplay finger's drags routed through the UI — drawn through a renderer that
// draws nothing (headless), against an empty engine frame in the same run. Aim: under
// 0.2 ms a frame and no heap allocation at all while playing.
//
// Also printed: heap allocations per frame over 10,000 frames of play, and the beat
// sync of a whole five-loop level played by the autoplay finger with the null audio
// device on the virtual clock: at every landing, the song's play position at the
// landing instant against the tile's beat within its loop (aim: max under 5 ms).
#include <benchmark/benchmark.h>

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
#include "platform/render/WorldRenderer.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/ui/EventSystem.h"
#include "ui/UIGameMenu.h"
#include "ui/UIManager.h"

// --- counting allocator: only the main thread, only while asked -------------------

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
std::thread::id g_mainThread;

void* Allocate(std::size_t n) {
  if (g_counting.load(std::memory_order_relaxed) && std::this_thread::get_id() == g_mainThread) ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* AllocateAligned(std::size_t n, std::align_val_t a) {
  if (g_counting.load(std::memory_order_relaxed) && std::this_thread::get_id() == g_mainThread) ++g_allocations;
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

// A song of `seconds` whose beats come in runs of eight: 0.5 s, 0.35 s, 0.25 s apart.
std::shared_ptr<tovo::SongData> Song(double seconds) {
  auto song = std::make_shared<tovo::SongData>();
  song->code = "bench";
  tovo::BeatData beat;
  beat.start = 1000;
  int64_t t = beat.start;
  for (int i = 0; t < beat.start + std::llround(seconds * 1000); ++i) {
    t += (i / 8) % 3 == 0 ? 500 : (i / 8) % 3 == 1 ? 350 : 250;
    beat.list.push_back(t);
  }
  song->beat = beat;
  return song;
}

class Runner : public engine::Behaviour {};

// The gameplay part of the game scene, armed with a level and played by the autoplay
// finger; frames on the virtual clock, the song on the null device.
struct PlayScene {
  explicit PlayScene(double songSeconds, bool keepBeatPhase = true) {
    engine::Log::SetEcho(false);
    engine::Random::InitState(3);
    engine::Renderer::SetCurrent(&renderer);
    engine::PlayerPrefs::OpenInMemory();
    device.Open(mixer);
    engine::Scene& scene = engine.scene();
    engine::GameObject* sm = scene.Create("SpriteManager");
    sm->SetActive(false);
    auto* sprites = sm->AddComponent<tovo::SpriteManager>();
    std::vector<tovo::SpriteCatalogy> themes;
    for (const auto& t : Art().themes()) themes.push_back({t.background, t.blog, t.stroke, t.effect});
    sprites->SetContent(std::move(themes), Art().sprites());
    sm->SetActive(true);
    scene.Create("GameSetting")->AddComponent<tovo::GameSetting>();
    scene.Create("DataHelper")->AddComponent<tovo::DataHelper>();
    auto* ui = scene.Create("UIManager")->AddComponent<UIManager>();
    UIManager::UIStateChanged.Unsubscribe(ui, &UIManager::UIManager_UIStateChanged);
    ui->SetEnabled(false);
    ui->uiGameMenu = scene.Create("HUD")->AddComponent<tovo::UIGameMenu>();
    scene.Create("EventSystem")->AddComponent<engine::EventSystem>();
    tovo::GameplayScene::Options options;
    options.mixer = &mixer;
    options.autoplay = true;
    g = tovo::GameplayScene::Build(engine, Art(), options);
    g.player->keepBeatPhase = keepBeatPhase;
    probe = scene.Create("Probe")->AddComponent<tovo::LandingProbe>();
    probe->player = g.player;
    auto* runner = scene.Create("Runner")->AddComponent<Runner>();
    engine.SetRenderPhase([this] { engine::WorldRenderer::Render(renderer); });
    Frame();

    auto song = Song(songSeconds);
    UIManager::SetCurrentSong(song);
    g.spectrum->SetClip(engine::AudioClip::Create("song", std::llround((songSeconds + 1) * 1000), 1, 1000));
    UIManager::SetState(UIState::LOADINGGAME);
    bool ready = false;
    runner->StartCoroutine(GameCore::InitGame(true, song, [&ready](bool ok) { ready = ok; }));
    for (int i = 0; i < 600 && !ready; ++i) Frame();
    UIManager::SetState(UIState::PREPLAY);
  }
  ~PlayScene() {
    engine.scene().DestroyAll();
    engine::Renderer::SetCurrent(nullptr);
  }
  void Frame() {
    engine.Tick();
    device.Advance(engine.time().unscaledDelta);
  }
  bool Playing() const { return GameCore::GameState() == tovo::GameState::Playing; }

  engine::NullRenderer renderer;
  engine::AudioMixer mixer{engine::NullAudioDevice::kRate};
  engine::NullAudioDevice device;
  engine::Engine engine;
  tovo::GameplayScene g;
  tovo::LandingProbe* probe = nullptr;
};

void BM_ReferenceEmptyFrame(benchmark::State& state) {
  engine::Engine engine;
  for (auto _ : state) engine.Tick();
}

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

// Counted over 10,000 frames of play (and one of the level's loops restarting the song).
void BM_FrameAllocations(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    PlayScene scene(600);
    for (int i = 0; i < 600; ++i) scene.Frame();
    state.ResumeTiming();
    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < 10000; ++i) scene.Frame();
    g_counting = false;
    state.counters["allocs_per_frame"] = static_cast<double>(g_allocations.load()) / 10000.0;
    state.counters["allocs_total"] = static_cast<double>(g_allocations.load());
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

BENCHMARK(BM_ReferenceEmptyFrame)->Apply(Settings);
BENCHMARK(BM_GameplayFrame)->Apply(Settings);
BENCHMARK(BM_FrameAllocations)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeatSync)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeatSyncWithoutPhase)->Iterations(1)->Unit(benchmark::kMillisecond);

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" && !run.error_occurred) {
        medians[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> medians;  // microseconds
};

}  // namespace

int main(int argc, char** argv) {
  g_mainThread = std::this_thread::get_id();
  engine::Log::SetEcho(false);
  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ref = reporter.medians.find("BM_ReferenceEmptyFrame");
  const auto frame = reporter.medians.find("BM_GameplayFrame");
  if (ref != reporter.medians.end() && frame != reporter.medians.end() && ref->second > 0) {
    std::printf("\nGameplay frame median %.1f us = %.1f x an empty engine frame (%.2f us)\n", frame->second,
                frame->second / ref->second, ref->second);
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
