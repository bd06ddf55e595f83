// What the keyboard and pad focus costs a frame of the menu: gathering the buttons a tap
// could reach (a walk of every canvas and a hit test per button), as it runs on every
// frame while keys or a pad were used last, against the 16.7 ms frame it must fit in.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "app/AppOptions.h"
#include "app/GameScene.h"
#include "bench_median_reporter.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/net/Network.h"
#include "platform/render/NullRenderer.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/ui/FocusNavigator.h"
#include "ui/UIManager.h"

namespace {

// The whole game on its menu, offline (the shipped catalog), nothing drawn.
struct MenuScene {
  MenuScene() {
    engine::PlayerPrefs::OpenInMemory();
    engine::Network::SetForcedOffline(true);
    tovo::AppOptions options;
    options.headless = true;
    options.offline = true;
    scene = std::make_unique<tovo::GameScene>(tovo::GameScene::Build(engine, renderer, options));
    for (int i = 0; i < 60 * 6; ++i) engine.Tick();
    // A first launch opens the daily reward over the menu: Return claims it, as a player would.
    engine::Input::SetKey(engine::Key::Return, true);
    engine.Tick();
    engine::Input::SetKey(engine::Key::Return, false);
    for (int i = 0; i < 60 * 3; ++i) engine.Tick();
  }
  ~MenuScene() {
    engine.scene().DestroyAll();
    engine::PlayerPrefs::Close();
  }
  engine::NullRenderer renderer;
  engine::Engine engine{std::make_unique<engine::VirtualClock>(1.0 / 60.0)};
  std::unique_ptr<tovo::GameScene> scene;
};

void BM_FocusCandidates(benchmark::State& state) {
  MenuScene menu;
  engine::FocusNavigator* nav = menu.scene->focus;
  size_t n = 0;
  for (auto _ : state) {
    n = nav->Candidates().size();
    benchmark::DoNotOptimize(n);
  }
  state.counters["buttons"] = static_cast<double>(n);
}

// A whole menu frame with the ring up (keys used last): the game's every behaviour, the focus among them.
void BM_MenuFrameWithKeys(benchmark::State& state) {
  MenuScene menu;
  engine::Input::SetKey(engine::Key::Down, true);
  menu.engine.Tick();
  engine::Input::SetKey(engine::Key::Down, false);
  for (auto _ : state) menu.engine.Tick();
}

// The same frame with the pointer used last, when the focus does nothing: what keys add.
void BM_MenuFrameWithPointer(benchmark::State& state) {
  MenuScene menu;
  engine::Input::SetLastDevice(engine::InputDevice::Pointer);
  for (auto _ : state) menu.engine.Tick();
}

BENCHMARK(BM_FocusCandidates)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_MenuFrameWithKeys)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_MenuFrameWithPointer)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  engine::Log::SetEcho(false);
  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double frame = 1e6 / 60.0;
  for (const char* name : {"BM_FocusCandidates", "BM_MenuFrameWithKeys", "BM_MenuFrameWithPointer"}) {
    const auto it = reporter.medians.find(name);
    if (it == reporter.medians.end()) continue;
    std::printf("%s median %.1f us = %.2f %% of the 16.7 ms frame\n", name, it->second, 100.0 * it->second / frame);
  }
  return 0;
}
