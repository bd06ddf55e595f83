// One preference change made durable (SetInt + Save) against the floor any durable
// write pays on the same disk: writing the same bytes to a file and fsync-ing it.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/engine/Log.h"
#include "platform/store/PlayerPrefs.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// TOVO_BENCH_DIR picks the disk; it should be the one the data folder is on.
fs::path BenchFolder() {
  // An unset and an empty TOVO_BENCH_DIR both mean the system's temporary folder. mkdtemp replaces
  // the six X's inside pattern itself, so the string handed back is the folder really made. An
  // empty path tells the callers that none could be made.
  const char* chosen = std::getenv("TOVO_BENCH_DIR");
  std::string pattern = ((chosen && *chosen) ? fs::path(chosen) : fs::temp_directory_path()) /
                        "tovo-bench-store-XXXXXX";
  return mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
}

// Works on its own copy, because nth_element reorders the values. It sorts only far enough to put
// the middle one in place; for an even count that is the upper of the two, so {4, 1, 3, 2} gives
// 3.
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// Each benchmark leaves its median here for main to compare. The library may call a benchmark
// several times while it settles on an iteration count, and the last call's value stays.
double g_prefsMedianUs = 0;
double g_fileMedianUs = 0;

const std::string kKey = "MIRAL_CLAIM_DAY_INDEX";

void BM_PrefsSetIntSave(benchmark::State& state) {
  const fs::path dir = BenchFolder();
  if (dir.empty() || !engine::PlayerPrefs::Open(dir)) {
    state.SkipWithError("cannot open the store");
    return;
  }
  std::vector<double> samples;
  int value = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    // The number goes up every time, so no save repeats the value before it.
    engine::PlayerPrefs::SetInt(kKey, ++value);
    engine::PlayerPrefs::Save();
    samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  engine::PlayerPrefs::Close();
  g_prefsMedianUs = Median(samples);
  state.counters["median_us"] = g_prefsMedianUs;
  std::error_code ec;
  fs::remove_all(dir, ec);
}

void BM_FileWriteFsync(benchmark::State& state) {
  const fs::path dir = BenchFolder();
  const int fd = dir.empty() ? -1 : open((dir / "plain").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) {
    state.SkipWithError("cannot create the file");
    return;
  }
  std::vector<double> samples;
  int value = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    // Building the string is inside the timed part. The text is written at offset 0 each time, so
    // the file stays one record long: 23 bytes for value 9, 24 for value 10.
    const std::string bytes = kKey + "=" + std::to_string(++value);
    if (pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()) || fsync(fd) != 0) {
      // A short write counts as a failure too. Leaving the loop, not the function, still closes
      // the file and removes the folder.
      state.SkipWithError("write failed");
      break;
    }
    samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  close(fd);
  g_fileMedianUs = Median(samples);
  state.counters["median_us"] = g_fileMedianUs;
  std::error_code ec;
  fs::remove_all(dir, ec);
}

BENCHMARK(BM_FileWriteFsync)->MinTime(1.0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrefsSetIntSave)->MinTime(1.0)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  engine::Log::SetEcho(false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // A median stays 0 when its benchmark was filtered out or took no samples, and then there is no
  // ratio to print.
  if (g_prefsMedianUs > 0 && g_fileMedianUs > 0) {
    const double ratio = g_prefsMedianUs / g_fileMedianUs;
    std::printf("SetInt+Save median %.1f us, write+fsync median %.1f us, ratio %.2f (aim: at most 3)\n",
                g_prefsMedianUs, g_fileMedianUs, ratio);
  }
  return 0;
}
