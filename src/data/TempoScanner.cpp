// Every score must come out the same on every build: no fused multiply-adds.
#pragma GCC optimize("fp-contract=off")

#include "data/TempoScanner.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <mutex>
#include <new>
#include <thread>

#include "platform/audio/AudioStreamDecoder.h"
#include "platform/engine/Log.h"

namespace tovo {
namespace {

constexpr float kPi = 3.1415927f;
// Below this many sine/cosine pairs, starting threads costs more than it saves.
constexpr size_t kParallelWork = 40000;

// The table is shared by every analysis; analyses take turns.
std::mutex& ScanMutex() {
  static std::mutex mutex;
  return mutex;
}

// The cores this process may run on, which can be fewer than the machine has.
int UsableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

struct Rise {
  int index;
  float height;
};

struct Search {
  std::vector<Rise> rises;  // only the non-zero ones: a zero rise adds nothing to a score
  size_t riseCount = 0;     // all of them, zero or not, for the average
  float blockRate = 0.0f;
};

Search PrepareSearch(std::span<const float> volumes, int frequency, int splitFrameSize) {
  Search s;
  if (volumes.size() >= 2) {
    s.riseCount = volumes.size() - 1;
    for (size_t i = 0; i + 1 < volumes.size(); ++i) {
      const float d = volumes[i + 1] - volumes[i];
      if (d > 0.0f) s.rises.push_back({static_cast<int>(i), d});
    }
  }
  s.blockRate = static_cast<float>(frequency) / static_cast<float>(splitFrameSize);
  return s;
}

float Score(const Search& s, int bpm) {
  if (s.riseCount == 0) return 0.0f;
  const float bps = static_cast<float>(bpm) / 60.0f;
  float p = 0.0f;
  float q = 0.0f;
  for (const Rise& rise : s.rises) {
    const float i = static_cast<float>(rise.index);
    float t = i + i;
    t = t * kPi;
    t = bps * t;
    const float phase = t / s.blockRate;
    // A single-precision cosine taken through double and rounded once.
    const float c = static_cast<float>(std::cos(static_cast<double>(phase)));
    const float sn = static_cast<float>(std::sin(static_cast<double>(phase)));
    const float pc = rise.height * c;
    const float qs = rise.height * sn;
    p = p + pc;
    q = q + qs;
  }
  const float r = 1.0f / static_cast<float>(s.riseCount);
  p = p * r;
  q = q * r;
  const float qq = q * q;
  const float pp = p * p;
  return std::sqrt(qq + pp);
}

void ScoreRange(const Search& s, int first, int last) {
  for (int k = first; k < last; ++k) {
    const int bpm = TempoScanner::MIN_BPM + k;
    TempoScanner::bpmMatchDatas[k] = {bpm, Score(s, bpm)};
  }
}

void ScoreAll(const Search& s, bool parallel) {
  int threads = 1;
  if (parallel && s.rises.size() * TempoScanner::kCandidates >= kParallelWork) {
    const int wanted = TempoScanner::threadCount > 0 ? TempoScanner::threadCount : UsableCores();
    threads = std::clamp(wanted, 1, TempoScanner::kCandidates);
  }
  std::vector<std::thread> workers;
  int next = 0;
  for (int t = 1; t < threads; ++t) {
    const int first = TempoScanner::kCandidates * t / threads;
    const int last = TempoScanner::kCandidates * (t + 1) / threads;
    try {
      workers.emplace_back(ScoreRange, std::cref(s), first, last);
    } catch (...) {
      // No thread to be had: this range and the rest are scored here.
      next = first;
      break;
    }
    next = last;
  }
  ScoreRange(s, 0, TempoScanner::kCandidates / threads);
  if (next != 0) ScoreRange(s, next, TempoScanner::kCandidates);
  for (std::thread& w : workers) w.join();
}

// The first entry holding the highest score; a NaN score never wins.
int BestBpm() {
  int best = 0;
  for (int k = 1; k < TempoScanner::kCandidates; ++k) {
    const float m = TempoScanner::bpmMatchDatas[k].match;
    const float top = TempoScanner::bpmMatchDatas[best].match;
    if (m > top || (std::isnan(top) && !std::isnan(m))) best = k;
  }
  return TempoScanner::bpmMatchDatas[best].bpm;
}

int SearchLocked(std::span<const float> volumeArr, int frequency, int splitFrameSize,
                 bool parallel) {
  const Search s = PrepareSearch(volumeArr, frequency, splitFrameSize);
  ScoreAll(s, parallel);
  return BestBpm();
}

// The same loudness curve as CreateVolumeArray, read from a streamed song's file a
// chunk at a time: each block is still summed strictly in order, so the values agree to
// the last bit.
std::vector<float> StreamVolumes(const engine::AudioClip& clip, int splitFrameSize, std::string* failure) {
  engine::DecodeStatus status = engine::DecodeStatus::Ok;
  std::string why;
  std::unique_ptr<engine::AudioStreamDecoder> decoder = engine::AudioStreamDecoder::Open(clip.streamPath(), status, why);
  if (!decoder) {
    *failure = why;
    return {};
  }
  if (splitFrameSize < 1) {
    *failure = "block size must be at least one sample";
    return {};
  }
  constexpr int64_t kChunk = 16384;
  const int channels = decoder->channels();
  std::vector<float> chunk(static_cast<size_t>(kChunk) * channels);
  std::vector<float> volumes;
  volumes.reserve(static_cast<size_t>(decoder->frames() * channels / splitFrameSize + 1));
  const float divisor = static_cast<float>(splitFrameSize);
  float sum = 0.0f;
  int inBlock = 0;
  auto finish = [&] {
    const float rms = std::sqrt(sum / divisor);
    volumes.push_back(static_cast<double>(rms) >= 0.1 ? rms : 0.0f);
    sum = 0.0f;
    inBlock = 0;
  };
  for (int64_t got; (got = decoder->Read(chunk.data(), kChunk)) > 0;) {
    const size_t values = static_cast<size_t>(got) * channels;
    for (size_t i = 0; i < values; ++i) {
      const float v = chunk[i];
      // Values beyond full scale are broken samples: they still take up room in the block.
      if (std::fabs(v) <= 1.0f) {
        const float square = v * v;
        sum = sum + square;
      }
      if (++inBlock == splitFrameSize) finish();
    }
  }
  if (inBlock > 0) finish();
  if (volumes.empty()) {
    *failure = "the clip holds no sample values";
    return {};
  }
  const float maxVolume = *std::max_element(volumes.begin(), volumes.end());
  engine::Log::Format("maxVolume: {}", maxVolume);
  for (float& v : volumes) v = v / maxVolume;
  return volumes;
}

void ResetScores() {
  for (auto& entry : TempoScanner::bpmMatchDatas) entry.match = 0.0f;
}

}  // namespace

std::array<TempoScanner::BpmMatchData, TempoScanner::kCandidates> TempoScanner::bpmMatchDatas = [] {
  std::array<BpmMatchData, kCandidates> table{};
  for (int k = 0; k < kCandidates; ++k) table[k] = {MIN_BPM + k, 0.0f};
  return table;
}();

int TempoScanner::threadCount = 0;

int TempoScanner::SplitSampleSize(int frequency, int channels) {
  const float a = static_cast<float>(frequency) / static_cast<float>(BASE_FREQUENCY);
  const float b = static_cast<float>(channels) * 0.5f;
  const float ab = a * b;
  const float size = ab * static_cast<float>(BASE_SPLIT_SAMPLE_SIZE);
  return static_cast<int>(std::floor(size));
}

std::vector<float> TempoScanner::CreateVolumeArray(std::span<const float> allSamples, int, int,
                                                   int splitFrameSize, std::string* failure) {
  if (splitFrameSize < 1) {
    if (failure) *failure = "block size must be at least one sample";
    return {};
  }
  if (allSamples.empty()) {
    if (failure) *failure = "the clip holds no sample values";
    return {};
  }
  const size_t n = allSamples.size();
  const size_t size = static_cast<size_t>(splitFrameSize);
  std::vector<float> volumes((n + size - 1) / size);
  const float divisor = static_cast<float>(splitFrameSize);
  auto finish = [&](size_t k, float sum) {
    const float rms = std::sqrt(sum / divisor);
    volumes[k] = static_cast<double>(rms) >= 0.1 ? rms : 0.0f;
  };
  // Values beyond full scale are broken samples: they still take up room in the block.
  auto add = [](float sum, float v) {
    if (std::fabs(v) <= 1.0f) {
      const float square = v * v;
      return sum + square;
    }
    return sum;
  };
  // Each block is summed strictly in order; eight blocks run side by side so the
  // additions of one do not wait on another's.
  constexpr size_t kLanes = 8;
  const size_t whole = n / size;
  size_t k = 0;
  for (; k + kLanes <= whole; k += kLanes) {
    std::array<float, kLanes> sums{};
    const float* base = allSamples.data() + k * size;
    for (size_t i = 0; i < size; ++i) {
      for (size_t lane = 0; lane < kLanes; ++lane)
        sums[lane] = add(sums[lane], base[lane * size + i]);
    }
    for (size_t lane = 0; lane < kLanes; ++lane) finish(k + lane, sums[lane]);
  }
  for (; k * size < n; ++k) {
    float sum = 0.0f;
    const size_t end = std::min(n, (k + 1) * size);
    for (size_t i = k * size; i < end; ++i) sum = add(sum, allSamples[i]);
    finish(k, sum);
  }
  const float maxVolume = *std::max_element(volumes.begin(), volumes.end());
  engine::Log::Format("maxVolume: {}", maxVolume);
  for (float& v : volumes) v = v / maxVolume;
  return volumes;
}

int TempoScanner::SearchBpm(std::span<const float> volumeArr, int frequency, int splitFrameSize) {
  return SearchBpm(volumeArr, frequency, splitFrameSize, true);
}

int TempoScanner::SearchBpm(std::span<const float> volumeArr, int frequency, int splitFrameSize,
                            bool parallel) {
  std::lock_guard lock(ScanMutex());
  try {
    return SearchLocked(volumeArr, frequency, splitFrameSize, parallel);
  } catch (const std::bad_alloc&) {
    engine::Log::Write("TempoScanner -> SearchBpm: out of memory");
    return 0;
  }
}

int TempoScanner::AnalyzeBpm(const std::shared_ptr<engine::AudioClip>& clip) {
  return AnalyzeBpm(clip.get());
}

int TempoScanner::AnalyzeBpm(const engine::AudioClip* clip) {
  std::lock_guard lock(ScanMutex());
  ResetScores();
  if (clip == nullptr) return -1;
  std::string failure;
  std::string where;
  try {
    const int frequency = clip->frequency();
    const int channels = clip->channels();
    const int size = SplitSampleSize(frequency, channels);
    // The clip's own interleaved samples, read from the first frame.
    const std::vector<float> volumes = clip->streamed() ? StreamVolumes(*clip, size, &failure)
                                                        : CreateVolumeArray(clip->data(), frequency, channels, size, &failure);
    if (failure.empty()) {
      const int result = SearchLocked(volumes, frequency, size, true);
      engine::Log::Format("Matched BPM : {}", result);
      return result;
    }
    where = "at tovo::TempoScanner::CreateVolumeArray";
  } catch (const std::exception& e) {
    failure = e.what();
    where = "at tovo::TempoScanner::AnalyzeBpm";
  }
  engine::Log::Format("TempoScanner -> AnalyzeBpm -> throw exception: {} {}", failure, where);
  return 0;
}

}  // namespace tovo
