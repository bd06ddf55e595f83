// The music is the run's clock. A whole five-loop level of a 30-second song is played
// by the autoplay finger on four sound devices:
//
//   null   the headless device on the virtual clock (the game's tests and headless runs),
//   disk   SDL's disk driver, in real time (its clock runs about 1.6 % fast here),
//   slow   our paced test device whose clock runs 2 % slow, in real time,
//   fast   the same, 2 % fast,
//
// with real frames (60 a second plus a random 0-4 ms of frame-time jitter) on the
// real-time ones. At every landing: how far the song as the device has played it (less
// its output latency) is from the ball's beat. Aim: max under 15 ms, mean under 5 ms.
// Beside it, the same runs with the hop clock on frame time alone, which is what the
// clock mends.
//
// And the cost of the clock per frame (reading the device's play position through the
// song's source, and the nudge toward it), against the 16.7 ms frame it runs in.
//
// TOVO_BENCH_SONG_SECONDS shortens the song (the real-time runs take about four times
// its length each).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_median_reporter.h"
#include "data/BeatData.h"
#include "data/DataHelper.h"
#include "data/GameSetting.h"
#include "data/SongData.h"
#include "gameplay/GameCore.h"
#include "gameplay/GameplayScene.h"
#include "gameplay/LandingProbe.h"
#include "gameplay/MusicFollow.h"
#include "gameplay/PlayerManager.h"
#include "gameplay/SpectrumHelper.h"
#include "gameplay/SpriteManager.h"
#include "gameplay/art/ArtBook.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/audio/PacedAudioDevice.h"
#include "platform/audio/SdlAudioDevice.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/render/NullRenderer.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/ui/EventSystem.h"
#include "ui/UIGameMenu.h"
#include "ui/UIManager.h"

namespace {

using tovo::GameCore;
using tovo::UIManager;
using tovo::UIState;

constexpr double kFrame = 1.0 / 60.0;

double SongSeconds() {
  const char* s = std::getenv("TOVO_BENCH_SONG_SECONDS");
  const double v = s ? std::atof(s) : 30.0;
  return v >= 5 && v <= 600 ? v : 30.0;
}

const tovo::ArtBook& Art() {
  static engine::NullRenderer renderer;
  static tovo::ArtBook art = [] {
    tovo::ArtBook a;
    a.Build(renderer);
    return a;
  }();
  return art;
}

// Beats 0.5 s apart for a song of `seconds`.
std::shared_ptr<tovo::SongData> Song(double seconds) {
  auto song = std::make_shared<tovo::SongData>();
  song->code = "bench";
  tovo::BeatData beat;
  beat.start = 1000;
  for (int64_t t = beat.start + 500; t <= beat.start + std::llround(seconds * 1000); t += 500) beat.list.push_back(t);
  song->beat = beat;
  return song;
}

class Runner : public engine::Behaviour {};

enum class Device { Null, Disk, Slow, Fast };
const char* Name(Device d) {
  switch (d) {
    case Device::Null: return "null";
    case Device::Disk: return "disk";
    case Device::Slow: return "slow (x0.98)";
    case Device::Fast: return "fast (x1.02)";
  }
  return "?";
}

struct Result {
  bool ran = false;
  bool completed = false;
  tovo::LandingProbe::Sync sync;
  std::string driver;
};
std::map<std::pair<int, bool>, Result> g_results;  // (device, music clock on)

// The gameplay scene armed with the level, on the chosen device and clock.
struct Session {
  Session(Device which, bool followMusic) : device(which) {
    engine::Log::SetEcho(false);
    engine::Random::InitState(3);
    engine::PlayerPrefs::OpenInMemory();
    realtime = which != Device::Null;
    engine = std::make_unique<engine::Engine>(realtime ? std::unique_ptr<engine::Clock>(new engine::RealClock())
                                                       : std::unique_ptr<engine::Clock>(new engine::VirtualClock(kFrame)));
    switch (which) {
      case Device::Null: out = std::make_unique<engine::NullAudioDevice>(); break;
      case Device::Disk:
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
        out = std::make_unique<engine::SdlAudioDevice>();
        break;
      case Device::Slow: out = std::make_unique<engine::PacedAudioDevice>(0.98); break;
      case Device::Fast: out = std::make_unique<engine::PacedAudioDevice>(1.02); break;
    }
    opened = out->Open(mixer);
    driver = out->driverName();
    engine::Scene& scene = engine->scene();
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
    g = tovo::GameplayScene::Build(*engine, Art(), options);
    g.player->followMusic = followMusic;
    probe = scene.Create("Probe")->AddComponent<tovo::LandingProbe>();
    probe->player = g.player;
    runner = scene.Create("Runner")->AddComponent<Runner>();
    Frame();

    const double seconds = SongSeconds();
    auto song = Song(seconds);
    UIManager::SetCurrentSong(song);
    g.spectrum->SetClip(engine::AudioClip::Create("song", std::llround((seconds + 1) * 1000), 1, 1000));
    UIManager::SetState(UIState::LOADINGGAME);
    bool ready = false;
    runner->StartCoroutine(GameCore::InitGame(true, song, [&ready](bool ok) { ready = ok; }));
    for (int i = 0; i < 600 && !ready; ++i) Frame();
    UIManager::SetState(UIState::PREPLAY);
  }
  ~Session() {
    engine->scene().DestroyAll();
    out->Close();
    engine.reset();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }
  void Frame() {
    engine->Tick();
    if (auto* null = dynamic_cast<engine::NullAudioDevice*>(out.get())) null->Advance(engine->time().unscaledDelta);
    if (realtime) {
      due += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(kFrame + jitter(rng)));
      std::this_thread::sleep_until(due);
    }
  }
  // To the level's end (or the ball's fall); true when completed.
  bool Play() {
    int completed = -1;
    tovo::PlayerManager::OnPlayerDead.Subscribe([&completed](bool c) { completed = c ? 1 : 0; }, &completed);
    due = std::chrono::steady_clock::now();
    for (int i = 0; i < 60 * 1200 && UIManager::State() != UIState::GAMEOVER; ++i) Frame();
    tovo::PlayerManager::OnPlayerDead.UnsubscribeAll(&completed);
    return completed == 1;
  }

  Device device;
  bool realtime = false;
  bool opened = false;
  std::string driver;
  engine::AudioMixer mixer{48000};
  std::unique_ptr<engine::AudioDevice> out;
  std::unique_ptr<engine::Engine> engine;
  tovo::GameplayScene g;
  tovo::LandingProbe* probe = nullptr;
  Runner* runner = nullptr;
  std::chrono::steady_clock::time_point due{};
  std::mt19937 rng{11};
  std::uniform_real_distribution<double> jitter{0.0, 0.004};
};

void BM_LandingToMusic(benchmark::State& state) {
  const auto which = static_cast<Device>(state.range(0));
  const bool follow = state.range(1) != 0;
  for (auto _ : state) {
    Session run(which, follow);
    if (!run.opened) {
      state.SkipWithError("the device did not open");
      return;
    }
    const bool completed = run.Play();
    const auto sync = run.probe->Summarize();
    g_results[{static_cast<int>(which), follow}] = {true, completed, sync, run.driver};
    state.counters["landings"] = sync.count;
    state.counters["mean_ms"] = sync.meanMs;
    state.counters["max_ms"] = sync.maxMs;
    state.counters["completed"] = completed;
  }
  state.SetLabel(std::string(Name(which)) + (follow ? ", music clock" : ", frame time alone"));
}

// One frame's worth of the clock: where the song is heard, and the nudge toward it, with
// a paced device pulling on its thread meanwhile.
void BM_ClockPerFrame(benchmark::State& state) {
  engine::Log::SetEcho(false);
  engine::PlayerPrefs::OpenInMemory();
  engine::Engine engine(std::make_unique<engine::VirtualClock>(kFrame));
  engine::AudioMixer mixer{48000};
  engine::PacedAudioDevice device(1.02);
  device.Open(mixer);
  engine::GameObject* go = engine.scene().Create("SpectrumHelper");
  auto* music = go->AddComponent<tovo::SpectrumHelper>(mixer);
  music->SetClip(engine::AudioClip::Create("song", 600 * 1000, 1, 1000));
  music->PlayMusic(0, 0);
  while (device.pulls() < 4) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  tovo::MusicFollow follow;
  double clock = 0;
  for (auto _ : state) {
    double heard = 0;
    const bool known = music->HeardTime(heard);
    clock += kFrame * 1e-3;
    clock += follow.Follow(known, heard, clock, kFrame * 1e-3, kFrame * 1e-3);
    benchmark::DoNotOptimize(clock);
  }
  device.Close();
  engine.scene().DestroyAll();
}

BENCHMARK(BM_ClockPerFrame)->Unit(benchmark::kNanosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LandingToMusic)
    ->ArgsProduct({{static_cast<int>(Device::Null), static_cast<int>(Device::Disk), static_cast<int>(Device::Slow),
                    static_cast<int>(Device::Fast)},
                   {1, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  engine::Log::SetEcho(false);
  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (auto it = reporter.medians.find("BM_ClockPerFrame"); it != reporter.medians.end()) {
    std::printf("\nMusic clock per frame: median %.0f ns = %.5f %% of the 16.7 ms frame\n", it->second,
                it->second / (kFrame * 1e9) * 100.0);
  }
  std::printf("\nLanding to music, %.0f-second song, five loops (|heard song - ball| at each landing):\n",
              SongSeconds());
  for (const auto& [key, r] : g_results) {
    if (!r.ran) continue;
    std::printf("  %-13s %-18s %4d landings  mean %7.3f ms  max %7.3f ms  %s  [%s]\n",
                Name(static_cast<Device>(key.first)), key.second ? "music clock" : "frame time alone", r.sync.count,
                r.sync.meanMs, r.sync.maxMs, r.completed ? "completed" : "FELL", r.driver.c_str());
  }
  benchmark::Shutdown();
  return 0;
}
