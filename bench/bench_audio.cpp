// Audio engine costs: MP3 decoding against ffmpeg on the same file, whole process against
// whole process (tovo-decode, the game's own decode of a song, beside `ffmpeg -f null`), the
// mixer's share of real time, and the buffer latency SDL gives with the dummy driver.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <memory>
#include <thread>
#include <vector>

#include "bench_audio_song.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/SdlAudioDevice.h"
#include "platform/engine/Log.h"

namespace {

// tovo-decode, built beside this program (build/…/tools), as a process of its own.
std::string DecodeTool() {
  // /proc/self/exe gives this program's real path whatever the working directory, and two parent
  // steps reach the build folder: build/release/bench/x leads to build/release/tools/tovo-decode.
  // Returns an empty string when the link can't be read or the tool isn't there.
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::filesystem::path tool = self.parent_path().parent_path() / "tools" / "tovo-decode";
  // The link's error has to be tested first, because exists() writes its own result into the same
  // ec.
  return !ec && std::filesystem::exists(tool, ec) ? tool.string() : std::string();
}

// The song and the tool are settled before the loop, so making the MP3 on first use isn't timed.
// Each iteration covers process start, decode and exit.
void BM_DecodeMp3_Ours(benchmark::State& state) {
  const std::string file = benchsong::SongMp3();
  if (file.empty()) return state.SkipWithError("could not make the MP3 (is lame installed?)");
  const std::string tool = DecodeTool();
  if (tool.empty()) return state.SkipWithError("tovo-decode is not built (cmake --build ... --target tovo-decode)");
  for (auto _ : state) {
    // Run gives -1 for a program that didn't start or didn't exit normally, so a failed decode
    // never counts as a fast one.
    if (benchsong::Run({tool, file}) != 0) return state.SkipWithError("tovo-decode failed");
  }
}
// Real time matters because the work happens in a child process, whose CPU time isn't this one's.
// The repetitions yield the "median" aggregate that MedianReporter collects.
BENCHMARK(BM_DecodeMp3_Ours)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

void BM_DecodeMp3_Ffmpeg(benchmark::State& state) {
  const std::string file = benchsong::SongMp3();
  if (file.empty()) return state.SkipWithError("could not make the MP3");
  for (auto _ : state) {
    if (benchsong::Run({"ffmpeg", "-nostdin", "-v", "quiet", "-i", file, "-f", "null", "-"}) != 0) {
      return state.SkipWithError("ffmpeg failed");
    }
  }
}
BENCHMARK(BM_DecodeMp3_Ffmpeg)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

std::shared_ptr<engine::AudioClip> Tone(int frames, int channels, int rate) {
  auto clip = engine::AudioClip::Create("tone", frames, channels, rate);
  auto data = clip->data();
  // A repeatable sawtooth-like pattern from 0 to just under 0.2, so no run depends on random data:
  // i = 3 gives 111 % 101 = 10, or about 0.0198.
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = 0.2f * static_cast<float>((i * 37) % 101) / 101.0f;
  return clip;
}

// One second of 48 kHz stereo from four playing sources of mixed rates, channel
// counts and pitches, in 512-frame device buffers.
void BM_Mixer_OneSecondFourSources(benchmark::State& state) {
  // The sources are built on the mixer, so it is declared first and destroyed last.
  engine::AudioMixer mixer(48000);
  engine::AudioSource song(mixer), preview(mixer), effects(mixer), ambience(mixer);
  song.SetClip(Tone(44100 * 4, 2, 44100));
  song.SetPitch(1.1f);
  // Looping keeps all four sources busy: at pitch 1.1 this four-second clip would run out after
  // about 3.6 s of mixed audio, within a few iterations.
  song.SetLoop(true);
  preview.SetClip(Tone(48000 * 4, 2, 48000));
  preview.SetLoop(true);
  effects.SetClip(Tone(22050 * 4, 1, 22050));
  effects.SetLoop(true);
  ambience.SetClip(Tone(32000 * 4, 1, 32000));
  ambience.SetPitch(0.9f);
  ambience.SetLoop(true);
  for (auto* s : {&song, &preview, &effects, &ambience}) s->Play();
  std::vector<float> buffer(512 * 2);
  for (auto _ : state) {
    // 93 full buffers make 47,616 frames; the call after the loop mixes the remaining 384 to
    // complete 48,000.
    for (int i = 0; i < 48000 / 512; ++i) mixer.Mix(buffer.data(), 512);
    mixer.Mix(buffer.data(), 48000 % 512);
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_Mixer_OneSecondFourSources)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// Opens SDL's dummy driver and watches the mixer clock: the buffer size SDL gave
// and how often the device really pulls.
void ReportSdlDummyLatency() {
  // Must come before Open, since SDL picks its driver from this variable when audio starts.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  engine::AudioMixer mixer;
  engine::SdlAudioDevice device;
  if (!device.Open(mixer)) {
    std::printf("SDL dummy driver: did not open\n");
    return;
  }
  std::vector<double> pulls;
  int64_t last = mixer.framesMixed();
  auto lastTime = std::chrono::steady_clock::now();
  const auto start = lastTime;
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
    // Polling bounds the precision: a pull is noticed 0.2 ms late or more, and two pulls between
    // polls count as one.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    const int64_t now = mixer.framesMixed();
    if (now != last) {
      const auto t = std::chrono::steady_clock::now();
      pulls.push_back(std::chrono::duration<double, std::milli>(t - lastTime).count());
      lastTime = t;
      last = now;
    }
  }
  const double frames = static_cast<double>(mixer.framesMixed());
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int bufferFrames = device.bufferFrames();
  device.Close();
  std::sort(pulls.begin(), pulls.end());
  // With an even count this takes the upper of the two middle values; no pulls at all gives 0.
  const double median = pulls.empty() ? 0.0 : pulls[pulls.size() / 2];
  // Latency is one buffer's length: 512 frames at 48,000 Hz would be 10.67 ms. The clock figure
  // divides seconds of audio mixed by seconds elapsed, so 1.0 means the device keeps pace.
  std::printf(
      "SDL dummy driver: buffer %d frames = %.2f ms latency at %d Hz; median pull every %.2f ms; "
      "audio clock ran at %.3fx real time\n",
      bufferFrames, 1000.0 * bufferFrames / device.sampleRate(), device.sampleRate(), median,
      frames / device.sampleRate() / elapsed);
}

}  // namespace

int main(int argc, char** argv) {
  engine::Log::SetEcho(false);
  benchmark::Initialize(&argc, argv);
  benchsong::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  // The names must match the benchmark functions exactly; one left out by a filter has median 0
  // and prints as not measured.
  benchsong::PrintRatio(reporter, "3-min MP3 decode: tovo-decode process vs ffmpeg process", "BM_DecodeMp3_Ours",
                        "BM_DecodeMp3_Ffmpeg");
  // The reporter converts to milliseconds, though this benchmark displays microseconds. Against
  // 1,000 ms of audio the percentage is mix / 10: 2.5 ms is 0.25 %.
  const double mix = reporter.Median("BM_Mixer_OneSecondFourSources");
  if (mix > 0.0)
    std::printf("mixer, 1 s of 4 sources: %.3f ms = %.3f %% of real time\n", mix, mix / 10.0);
  // Not a registered benchmark, so it runs whatever the filter and adds about two seconds.
  ReportSdlDummyLatency();
  benchmark::Shutdown();
  return 0;
}
