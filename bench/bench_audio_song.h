#pragma once
// Shared by the audio and tempo benchmarks: a three-minute 44.1 kHz stereo MP3 made
// once in the temp folder from a generated track, and a way to time other programs.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <numbers>
#include <string>
#include <vector>

extern char** environ;

namespace benchsong {

// Runs a program with an argument vector (no shell), output thrown away. Returns its
// exit status, or -1 when it could not start.
inline int Run(const std::vector<std::string>& args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Three minutes at 120 beats per minute: a kick on every beat, a hat between, a bass
// line and a chord that changes every bar, so decoders and the tempo search work on
// something like music.
inline bool WriteSongWav(const std::string& path) {
  constexpr int kRate = 44100;
  constexpr int kSeconds = 180;
  constexpr double kBeat = 0.5;
  std::vector<float> samples(static_cast<size_t>(kRate) * kSeconds * 2);
  uint32_t noise = 12345;
  const double roots[] = {110.0, 87.31, 130.81, 98.0};
  for (size_t f = 0; f < samples.size() / 2; ++f) {
    const double t = static_cast<double>(f) / kRate;
    const double inBeat = std::fmod(t, kBeat);
    const double root = roots[static_cast<int>(t / 2.0) % 4];
    const double kick = std::exp(-inBeat * 18.0) * std::sin(2 * std::numbers::pi * 55.0 * inBeat *
                                                            (1.0 + std::exp(-inBeat * 30.0)));
    noise = noise * 1664525u + 1013904223u;
    const double white = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
    const double offBeat = std::fmod(t + kBeat / 2, kBeat);
    const double hat = white * std::exp(-offBeat * 60.0) * 0.15;
    const double bass = 0.2 * std::sin(2 * std::numbers::pi * root * t) * std::exp(-inBeat * 3.0);
    const double chord = 0.08 * (std::sin(2 * std::numbers::pi * root * 2 * t) +
                                 std::sin(2 * std::numbers::pi * root * 2.52 * t) +
                                 std::sin(2 * std::numbers::pi * root * 3 * t));
    samples[2 * f] = static_cast<float>(0.5 * kick + hat + bass + chord);
    samples[2 * f + 1] = static_cast<float>(0.5 * kick - hat + bass + chord * 0.9);
  }
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* sf = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!sf) return false;
  const sf_count_t frames = static_cast<sf_count_t>(samples.size() / 2);
  const bool ok = sf_writef_float(sf, samples.data(), frames) == frames;
  sf_close(sf);
  return ok;
}

// The MP3 path, made with lame on first use; empty when that failed.
inline std::string SongMp3() {
  static const std::string path = [] {
    const auto dir = std::filesystem::temp_directory_path() / "tovo-bench";
    std::filesystem::create_directories(dir);
    const std::string mp3 = (dir / "song-3min.mp3").string();
    if (std::filesystem::exists(mp3)) return mp3;
    const std::string wav = (dir / "song-3min.wav").string();
    if (!WriteSongWav(wav)) return std::string();
    if (Run({"lame", "--quiet", "-b", "192", wav, mp3}) != 0) return std::string();
    return mp3;
  }();
  return path;
}

// Collects the median real time of every benchmark (in ms) so ratios can be printed
// after the run.
// Names are the function name, then "/" and the argument when there is one.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  MedianReporter() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.aggregate_name == "median") {
        std::string name = run.run_name.function_name;
        if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
        medians[name] = run.GetAdjustedRealTime() * Factor(run.time_unit);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  double Median(const std::string& name) const {
    const auto it = medians.find(name);
    return it == medians.end() ? 0.0 : it->second;
  }

  std::map<std::string, double> medians;

 private:
  static double Factor(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond:
        return 1e-6;
      case benchmark::kMicrosecond:
        return 1e-3;
      case benchmark::kMillisecond:
        return 1.0;
      case benchmark::kSecond:
        return 1e3;
    }
    return 1.0;
  }
};

inline void PrintRatio(const MedianReporter& r, const char* label, const std::string& ours,
                       const std::string& reference) {
  const double a = r.Median(ours);
  const double b = r.Median(reference);
  if (a <= 0.0 || b <= 0.0) {
    std::printf("%s: not measured\n", label);
    return;
  }
  std::printf("%-40s median %9.2f ms vs %9.2f ms  ratio %.3f\n", label, a, b, a / b);
}

}  // namespace benchsong
