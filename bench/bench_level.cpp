// Building a whole level (five loops) for a four-minute song at 180 bpm, from beat
// ticks and from the tempo, each against making the same number of bare tile records as
// it builds, in the same run. The build happens in one frame before play: keep it under 1 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_median_reporter.h"
#include "data/SongData.h"
#include "gameplay/GameCore.h"
#include "gameplay/SpectrumHelper.h"
#include "platform/audio/AudioClip.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"

namespace {

constexpr double kSongSeconds = 240.0;
constexpr int kBpm = 180;

// The game scene as the builder sees it: the controller and a song of four minutes.
struct Scene {
  Scene() {
    core = engine.scene().Create("GameCore")->AddComponent<tovo::GameCore>();
    auto* spectrum = engine.scene().Create("SpectrumHelper")->AddComponent<tovo::SpectrumHelper>();
    spectrum->SetClip(engine::AudioClip::Create("song", std::llround(kSongSeconds * 1000), 1, 1000));
  }
  engine::Engine engine;
  tovo::GameCore* core = nullptr;
};

tovo::SongData TickedSong() {
  tovo::SongData song;
  song.beat = tovo::BeatData{500, {}};
  const double period = 60000.0 / kBpm;
  for (double t = 500; t < kSongSeconds * 1000; t += period) song.beat->list.push_back(std::llround(t));
  return song;
}

// Bare tile records, as many as the level from ticks (0) or from the tempo (1) holds.
void BM_ReferenceTiles(benchmark::State& state) {
  Scene scene;
  engine::Random::InitState(1);
  if (state.range(0) == 0) {
    scene.core->BuildLevel(TickedSong(), 0);
  } else {
    scene.core->BuildLevel(tovo::SongData{}, kBpm);
  }
  const size_t count = scene.core->allBeats.size();
  for (auto _ : state) {
    tovo::MapStateList tiles;
    tiles.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      auto tile = std::make_unique<tovo::MapState>();
      tile->index = static_cast<int>(i);
      tile->atTime = static_cast<float>(i);
      tiles.push_back(std::move(tile));
    }
    benchmark::DoNotOptimize(tiles.data());
  }
  state.counters["tiles"] = static_cast<double>(count);
}

void BM_BuildFromTicks(benchmark::State& state) {
  Scene scene;
  const tovo::SongData song = TickedSong();
  for (auto _ : state) {
    benchmark::DoNotOptimize(scene.core->BuildLevel(song, 0));
  }
  state.counters["tiles"] = static_cast<double>(scene.core->allBeats.size());
}

void BM_BuildFromTempo(benchmark::State& state) {
  Scene scene;
  const tovo::SongData song;
  engine::Random::InitState(1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(scene.core->BuildLevel(song, kBpm));
  }
  state.counters["tiles"] = static_cast<double>(scene.core->allBeats.size());
}

void Settings(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_ReferenceTiles)->Arg(0)->Arg(1)->Apply(Settings);
BENCHMARK(BM_BuildFromTicks)->Apply(Settings);
BENCHMARK(BM_BuildFromTempo)->Apply(Settings);

}  // namespace

int main(int argc, char** argv) {
  engine::Log::SetEcho(false);  // every build logs its loops' start times
  benchmark::Initialize(&argc, argv);
  MedianReporter reporter(true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nMedians against making the same number of bare tiles as each build holds:\n");
  const std::pair<std::string, const char*> pairs[] = {{"BM_BuildFromTicks", "BM_ReferenceTiles/0"},
                                                       {"BM_BuildFromTempo", "BM_ReferenceTiles/1"}};
  for (const auto& [name, reference] : pairs) {
    const auto it = reporter.medians.find(name + "/");
    const auto ref = reporter.medians.find(reference);
    if (it == reporter.medians.end() || ref == reporter.medians.end() || ref->second <= 0) continue;
    std::printf("%-18s median %8.1f us = %5.2f x its reference (%.1f us)\n", name.c_str(), it->second, it->second / ref->second,
                ref->second);
  }
  benchmark::Shutdown();
  return 0;
}
