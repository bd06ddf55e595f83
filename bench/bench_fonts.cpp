// What finding faces through fontconfig costs: loading its caches once per start, the game's
// two faces beside opening the same two files by path (the floor: what a fixed path costs),
// the first character of a script the game face lacks (fontconfig's sort by charset, then opening the face) and every
// later one of its block (the cached answer), beside the 16.7 ms of a 60 fps frame.
#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <string>

#include "bench_median_reporter.h"
#include "platform/engine/Log.h"
#include "platform/render/FontSet.h"

namespace {

constexpr double kFrameMs = 1000.0 / 60.0;
std::string g_regular, g_bold;

void BM_GameFacesThroughFontconfig(benchmark::State& state) {
  for (auto _ : state) {
    engine::FontSet fonts;
    benchmark::DoNotOptimize(fonts.ok());
  }
}

// Once per process: fontconfig reads its configuration and font caches.
void BM_FontconfigLoadsItsCaches(benchmark::State& state) {
  for (auto _ : state) {
    FcFini();
    benchmark::DoNotOptimize(FcInit());
  }
}

void BM_SameFacesOpenedByPath(benchmark::State& state) {
  for (auto _ : state) {
    TTF_Font* r = TTF_OpenFont(g_regular.c_str(), 32);
    TTF_Font* b = TTF_OpenFont(g_bold.c_str(), 32);
    benchmark::DoNotOptimize(r);
    if (r) TTF_CloseFont(r);
    if (b) TTF_CloseFont(b);
  }
}

void BM_FirstCharacterOfAScript(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto* fonts = new engine::FontSet;
    state.ResumeTiming();
    benchmark::DoNotOptimize(fonts->FaceFor(0x65E5, false, 32));  // 日
    state.PauseTiming();
    delete fonts;
    state.ResumeTiming();
  }
}

void BM_LaterCharacterOfTheBlock(benchmark::State& state) {
  engine::FontSet fonts;
  fonts.FaceFor(0x65E5, false, 32);
  for (auto _ : state) benchmark::DoNotOptimize(fonts.FaceFor(0x672C, false, 32));  // 本
}

BENCHMARK(BM_GameFacesThroughFontconfig)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_FontconfigLoadsItsCaches)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_SameFacesOpenedByPath)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_FirstCharacterOfAScript)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_LaterCharacterOfTheBlock)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  engine::Log::SetEcho(false);  // a "Font:" line per face set would drown the table
  TTF_Init();
  {
    engine::FontSet fonts;
    g_regular = fonts.regularPath();
    g_bold = fonts.boldPath();
  }
  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto m = [&](const char* name) { return reporter.medians[name]; };
  const double through = m("BM_GameFacesThroughFontconfig"), byPath = m("BM_SameFacesOpenedByPath");
  std::printf("\nGame faces at start: %.2f ms through fontconfig, %.2f ms by path (%.1fx; %.1f %% of a frame)\n", through,
              byPath, byPath > 0 ? through / byPath : 0.0, 100 * through / kFrameMs);
  std::printf("Fontconfig's caches, once per start: %.2f ms (%.1f %% of a frame)\n", m("BM_FontconfigLoadsItsCaches"),
              100 * m("BM_FontconfigLoadsItsCaches") / kFrameMs);
  std::printf("First character of a script: %.2f ms (%.0f %% of the 16.7 ms frame); later ones of its block %.3f us\n",
              m("BM_FirstCharacterOfAScript"), 100 * m("BM_FirstCharacterOfAScript") / kFrameMs,
              m("BM_LaterCharacterOfTheBlock"));
  TTF_Quit();
  return 0;
}
