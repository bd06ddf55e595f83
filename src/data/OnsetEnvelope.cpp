#include "data/OnsetEnvelope.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <thread>

#include "data/RealFft.h"

namespace tovo {

namespace {

constexpr double kFrameRate = 100.0;     // hops per second asked for
constexpr double kWindowSeconds = 0.046;    // spectrum window, rounded to a power of two
constexpr double kBandsPerOctave = 6.0;
constexpr double kLowHz = 30.0;
constexpr double kHighHz = 16000.0;
constexpr double kWhiteningSeconds = 10.0;  // a band's peak memory falls 60 dB in this time
constexpr double kCompression = 1.0;       // log(1 + c x) of the whitened band levels
constexpr int kFluxLag = 4;                 // frames between the spectra compared
constexpr double kSilenceDb = -50.0;        // below the loud part of the song
constexpr double kNormaliseSeconds = 3.0;   // reach of the local peak that scales the strength
constexpr double kBassHz = 200.0;            // kicks and bass notes, which carry most beats
constexpr double kBassShare = 0.5;           // weight of their onsets in the strength

// Triangular filters as (first bin, weights) over the magnitude spectrum.
struct Filter {
  int first = 0;
  int centre = 0;
  std::vector<float> weights;
};

// Bands kBandsPerOctave to the octave, none narrower than a bin: low notes and kicks,
// which carry most of the beat, keep a fair share of the bands.
std::vector<Filter> LogFilters(int fftSize, int frequency) {
  const double high = std::min(kHighHz, 0.45 * frequency);
  const double binHz = static_cast<double>(frequency) / fftSize;
  const int bins = fftSize / 2 + 1;
  std::vector<int> edges;
  for (double hz = kLowHz; hz <= high * 1.0001; hz *= std::pow(2.0, 1.0 / kBandsPerOctave)) {
    const int bin = std::clamp(static_cast<int>(std::lround(hz / binHz)), 1, bins - 1);
    if (edges.empty() || bin > edges.back()) edges.push_back(bin);
  }
  std::vector<Filter> filters;
  for (size_t i = 0; i + 2 < edges.size(); ++i) {
    const int left = edges[i], centre = edges[i + 1], right = edges[i + 2];
    Filter f;
    f.first = left;
    f.centre = centre;
    for (int k = left; k <= right; ++k) {
      const double w = k <= centre ? static_cast<double>(k - left + 1) / (centre - left + 1)
                                   : static_cast<double>(right - k + 1) / (right - centre + 1);
      f.weights.push_back(static_cast<float>(w));
    }
    filters.push_back(std::move(f));
  }
  return filters;
}

// Less the local mean, then scaled by the local peak (with a floor at a tenth of the
// song's), giving 0..1 in quiet breaks as in loud choruses.
std::vector<float> Normalise(const std::vector<float>& flux, double frameRate) {
  const int frames = static_cast<int>(flux.size());
  std::vector<float> out(frames, 0.0f);
  const int meanHalf = static_cast<int>(std::lround(0.25 * frameRate));
  std::vector<double> prefix(frames + 1, 0.0);
  for (int t = 0; t < frames; ++t) prefix[t + 1] = prefix[t] + flux[t];
  std::vector<float> rise(frames, 0.0f);
  float globalTop = 0.0f;
  for (int t = 0; t < frames; ++t) {
    const int a = std::max(0, t - meanHalf), b = std::min(frames, t + meanHalf + 1);
    const double mean = (prefix[b] - prefix[a]) / (b - a);
    rise[t] = static_cast<float>(std::max(0.0, flux[t] - mean));
    globalTop = std::max(globalTop, rise[t]);
  }
  if (globalTop <= 0.0f) return out;
  const int normHalf = static_cast<int>(std::lround(kNormaliseSeconds * frameRate));
  // Sliding maximum over +-normHalf frames (monotonic queue).
  std::vector<int> queue;
  queue.reserve(frames);
  size_t head = 0;
  int next = 0;
  for (int t = 0; t < frames; ++t) {
    const int until = std::min(frames - 1, t + normHalf);
    while (next <= until) {
      while (queue.size() > head && rise[queue.back()] <= rise[next]) queue.pop_back();
      queue.push_back(next++);
    }
    while (queue[head] < t - normHalf) ++head;
    const float scale = std::max(rise[queue[head]], 0.1f * globalTop);
    out[t] = std::min(1.0f, rise[t] / scale);
  }
  return out;
}

}  // namespace

OnsetEnvelope OnsetEnvelope::Compute(std::span<const float> mono, int frequency, int threads) {
  OnsetEnvelope env;
  if (frequency < 1000 || mono.empty()) return env;
  env.hop = std::max(1, static_cast<int>(std::lround(frequency / kFrameRate)));
  env.frameRate = static_cast<double>(frequency) / env.hop;
  // A rise is measured over kFluxLag frames, and peaks about half of them after the sound starts.
  env.riseDelay = 0.5 * kFluxLag - 1.0;
  const int fftSize =
      std::max(256, 1 << static_cast<int>(std::lround(std::log2(kWindowSeconds * frequency))));
  const int64_t samples = static_cast<int64_t>(mono.size());
  const int frames = static_cast<int>((samples + env.hop - 1) / env.hop);
  if (frames < 2 * kFluxLag + 1) return env;

  const RealFft fft(fftSize);
  const std::vector<Filter> filters = LogFilters(fftSize, frequency);
  const int bandCount = static_cast<int>(filters.size());
  std::vector<float> window(fftSize);
  for (int i = 0; i < fftSize; ++i) {
    window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / fftSize));
  }

  // Band magnitudes and loudness of every frame; frames are independent, so threads
  // take fixed ranges and the result does not depend on their number.
  std::vector<float> bands(static_cast<size_t>(frames) * bandCount);
  std::vector<float> loudness(frames);
  auto work = [&](int from, int to) {
    std::vector<float> in(fftSize);
    std::vector<std::complex<float>> spectrum(fftSize / 2 + 1), scratch(fftSize / 2);
    for (int t = from; t < to; ++t) {
      const int64_t centre = static_cast<int64_t>(t) * env.hop;
      const int64_t start = centre - fftSize / 2;
      double energy = 0.0;
      for (int i = 0; i < fftSize; ++i) {
        const int64_t at = start + i;
        const float v = (at >= 0 && at < samples) ? mono[at] : 0.0f;
        in[i] = v * window[i];
        energy += static_cast<double>(in[i]) * in[i];
      }
      loudness[t] = static_cast<float>(std::sqrt(energy / fftSize));
      fft.Forward(in, spectrum, scratch);
      float* row = &bands[static_cast<size_t>(t) * bandCount];
      for (int b = 0; b < bandCount; ++b) {
        const Filter& f = filters[b];
        float sum = 0.0f;
        for (size_t k = 0; k < f.weights.size(); ++k) {
          const std::complex<float> x = spectrum[f.first + k];
          sum += f.weights[k] * std::sqrt(x.real() * x.real() + x.imag() * x.imag());
        }
        row[b] = sum;
      }
    }
  };
  const int count = std::clamp(threads, 1, std::max(1, frames / 500));
  std::vector<std::thread> workers;
  for (int i = 1; i < count; ++i) {
    workers.emplace_back(work, static_cast<int>(static_cast<int64_t>(frames) * i / count),
                         static_cast<int>(static_cast<int64_t>(frames) * (i + 1) / count));
  }
  work(0, frames / count);
  for (std::thread& w : workers) w.join();

  // Silence: frames far below the loud part of the song.
  std::vector<float> sorted(loudness);
  std::nth_element(sorted.begin(), sorted.begin() + frames * 95 / 100, sorted.end());
  const double loud = sorted[frames * 95 / 100];
  const double quiet = loud * std::pow(10.0, kSilenceDb / 20.0);
  env.firstSound = 0;
  env.lastSound = -1;
  if (loud > 1e-7) {
    while (env.firstSound < frames && loudness[env.firstSound] <= quiet) ++env.firstSound;
    env.lastSound = frames - 1;
    while (env.lastSound >= 0 && loudness[env.lastSound] <= quiet) --env.lastSound;
  }
  env.strength.assign(frames, 0.0f);
  if (env.lastSound < env.firstSound) return env;

  // Adaptive whitening: each band divided by a slowly falling memory of its peak, so
  // quiet bands and quiet passages count as much as loud ones.
  float top = 0.0f;
  for (float v : bands) top = std::max(top, v);
  const float floorLevel = top * 1e-4f;
  const float relax =
      static_cast<float>(std::exp(std::log(1e-3) / (kWhiteningSeconds * env.frameRate)));
  std::vector<float> peak(bandCount, floorLevel);
  for (int t = 0; t < frames; ++t) {
    float* row = &bands[static_cast<size_t>(t) * bandCount];
    for (int b = 0; b < bandCount; ++b) {
      peak[b] = std::max({row[b], floorLevel, peak[b] * relax});
      row[b] = static_cast<float>(std::log1p(kCompression * row[b] / peak[b]));
    }
  }

  // Rises of each band over itself a little earlier: over all bands, and over the bass
  // bands alone.
  const double binHz = static_cast<double>(frequency) / fftSize;
  int lowBands = 0;
  while (lowBands < bandCount && filters[lowBands].centre * binHz < kBassHz) ++lowBands;
  std::vector<float> flux(frames, 0.0f), bass(frames, 0.0f);
  for (int t = kFluxLag; t < frames; ++t) {
    const float* now = &bands[static_cast<size_t>(t) * bandCount];
    const float* before = &bands[static_cast<size_t>(t - kFluxLag) * bandCount];
    float sum = 0.0f, low = 0.0f;
    for (int b = 0; b < bandCount; ++b) {
      const float rise = std::max(0.0f, now[b] - before[b]);
      sum += rise;
      if (b < lowBands) low += rise;
    }
    flux[t] = sum / bandCount;
    bass[t] = low / std::max(1, lowBands);
  }
  env.full = Normalise(flux, env.frameRate);
  env.bass = Normalise(bass, env.frameRate);
  for (int t = 0; t < frames; ++t) {
    env.strength[t] = static_cast<float>((1.0 - kBassShare) * env.full[t] + kBassShare * env.bass[t]);
  }
  return env;
}


}  // namespace tovo
