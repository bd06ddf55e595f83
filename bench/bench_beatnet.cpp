// The learned beat activation on one core, on 3 minutes of a 22.05 kHz mono mix (what the
// mono mix makes of a 44.1 kHz song): log-mel frames and the network, against the onset
// envelope the onset tracker computes from the same samples on one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "analysis/BeatActivation.h"
#include "analysis/LogMelFrames.h"
#include "analysis/OnsetEnvelope.h"

namespace {

constexpr int kRate = 22050;

// Kicks on the beat at 120 bpm, noise hats between, a chord throughout.
const std::vector<float>& Song() {
  static const std::vector<float> song = [] {
    std::vector<float> s(static_cast<size_t>(180 * kRate));
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (size_t i = 0; i < s.size(); ++i) {
      const double t = static_cast<double>(i) / kRate, beat = std::fmod(t, 0.5), half = std::fmod(t, 0.25);
      s[i] = static_cast<float>(0.5 * std::exp(-beat / 0.05) * std::sin(2 * std::numbers::pi * 60 * beat) +
                                0.1 * std::exp(-half / 0.02) * noise(rng) +
                                0.1 * std::sin(2 * std::numbers::pi * 220 * t) + 0.08 * std::sin(2 * std::numbers::pi * 277 * t));
    }
    return s;
  }();
  return song;
}

void BM_LearnedActivation(benchmark::State& state) {
  const tovo::BeatActivation* net = tovo::BeatActivation::Shipped();
  if (!net) return state.SkipWithError("the shipped weights are unusable");
  for (auto _ : state) {
    const tovo::LogMelFrames frames = tovo::LogMelFrames::Compute(Song(), kRate);
    benchmark::DoNotOptimize(net->Compute(frames));
  }
}
BENCHMARK(BM_LearnedActivation)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_LogMelFramesOnly(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tovo::LogMelFrames::Compute(Song(), kRate));
}
BENCHMARK(BM_LogMelFramesOnly)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_OnsetEnvelopeOneCore(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tovo::OnsetEnvelope::Compute(Song(), kRate, 1));
}
BENCHMARK(BM_OnsetEnvelopeOneCore)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
