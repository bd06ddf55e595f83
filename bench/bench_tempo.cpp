// Tempo detection costs: the tovo-tempo tool against aubio on the same 3-minute
// MP3 (whole processes), the candidate search on one core against several, and
// rendering the game's generated sounds.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "bench_audio_song.h"
#include "data/TempoScanner.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/engine/Log.h"
#include "platform/sound/SoundBank.h"

namespace {

// tovo-tempo sits in tools/ next to this program's bench/ folder, unless TOVO_TEMPO says otherwise.
std::string TempoTool() {
  if (const char* set = std::getenv("TOVO_TEMPO")) return set;
  std::error_code ec;
  // The link names the running program: from build/bench/prog the two parent steps reach build,
  // and the tool is build/tools/tovo-tempo. If the link can't be read, the bare tool name is used.
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "tovo-tempo";
  return (self.parent_path().parent_path() / "tools" / "tovo-tempo").string();
}

// The song and the tool's path are settled before the loop, so only running the process is timed.
void BM_TempoTool_Ours(benchmark::State& state) {
  const std::string file = benchsong::SongMp3();
  const std::string tool = TempoTool();
  if (file.empty()) return state.SkipWithError("could not make the MP3 (is lame installed?)");
  for (auto _ : state) {
    if (benchsong::Run({tool, file}) != 0) return state.SkipWithError("tovo-tempo failed");
  }
}
// The work happens in a child process, which this process's CPU time would not show, hence real
// time.
BENCHMARK(BM_TempoTool_Ours)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_TempoTool_Aubio(benchmark::State& state) {
  const std::string file = benchsong::SongMp3();
  if (file.empty()) return state.SkipWithError("could not make the MP3");
  for (auto _ : state) {
    if (benchsong::Run({"aubio", "tempo", file}) != 0) return state.SkipWithError("aubio failed");
  }
}
BENCHMARK(BM_TempoTool_Aubio)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

struct Volumes {
  std::vector<float> values;
  int frequency = 0;
  int size = 0;
};

// The song is decoded and reduced to volumes on the first call only; every later run of the search
// shares the result. If decoding fails, values stays empty, which BM_SearchBpm takes as its sign
// to skip.
const Volumes& SongVolumes() {
  static const Volumes v = [] {
    Volumes out;
    const auto clip = engine::AudioDecoder::DecodeFile(benchsong::SongMp3());
    if (!clip) return out;
    out.frequency = clip->frequency();
    out.size = tovo::TempoScanner::SplitSampleSize(clip->frequency(), clip->channels());
    out.values = tovo::TempoScanner::CreateVolumeArray(clip->data(), clip->frequency(),
                                                       clip->channels(), out.size);
    return out;
  }();
  return v;
}

// Arg 0: one by one; otherwise that many threads.
void BM_SearchBpm(benchmark::State& state) {
  const Volumes& v = SongVolumes();
  if (v.values.empty()) return state.SkipWithError("no song");
  const int threads = static_cast<int>(state.range(0));
  // threadCount is shared by the whole scanner, so it is set before the search and put back to 0
  // after the loop. With Arg 0 the last argument of SearchBpm is false; with 2 or 4 it is true.
  tovo::TempoScanner::threadCount = threads;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        tovo::TempoScanner::SearchBpm(v.values, v.frequency, v.size, threads > 0));
  }
  tovo::TempoScanner::threadCount = 0;
}
// Real time again: the main thread's CPU time would leave out what the other threads do.
BENCHMARK(BM_SearchBpm)
    ->Arg(0)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

void BM_SoundBankGenerate(benchmark::State& state) {
  for (auto _ : state) {
    // A new bank is made in each iteration, so every one pays the full cost of rendering.
    auto bank = engine::SoundBank::Generate();
    benchmark::DoNotOptimize(bank.defaultMusic->data().data());
  }
}
BENCHMARK(BM_SoundBankGenerate)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  engine::Log::SetEcho(false);
  benchmark::Initialize(&argc, argv);
  benchsong::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  // The names passed here must follow the registered functions, with a slash and the Arg value
  // where there is one. Renaming a benchmark or changing its Args means changing these too.
  benchsong::PrintRatio(reporter, "tovo-tempo vs aubio tempo (processes)", "BM_TempoTool_Ours",
                        "BM_TempoTool_Aubio");
  // The "1 thread" side is the Arg 0 run. A ratio of 2 here would mean that two threads halve the
  // time.
  benchsong::PrintRatio(reporter, "search speed-up: 1 thread / 2 threads", "BM_SearchBpm/0",
                        "BM_SearchBpm/2");
  benchsong::PrintRatio(reporter, "search speed-up: 1 thread / 4 threads", "BM_SearchBpm/0",
                        "BM_SearchBpm/4");
  cpu_set_t cpus;
  // The affinity mask can hold fewer cores than are online, for instance 2 of 8 under taskset, and
  // that caps the speed-up the threads can show. It prints -1 when the mask can't be read.
  const int usable = sched_getaffinity(0, sizeof(cpus), &cpus) == 0 ? CPU_COUNT(&cpus) : -1;
  std::printf("cores this run may use: %d (of %ld online); search threads as named\n", usable,
              sysconf(_SC_NPROCESSORS_ONLN));
  std::printf("sound bank render: median %.1f ms\n", reporter.Median("BM_SoundBankGenerate"));
  benchmark::Shutdown();
  return 0;
}
