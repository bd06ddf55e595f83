#include "analysis/OnsetEnvelope.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <thread>

#include "analysis/RealFft.h"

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
  Builder builder(frequency, threads, static_cast<int64_t>(mono.size()));
  builder.Feed(mono);
  return builder.Finish();
}

// What every hop's spectrum is made with.
struct OnsetEnvelope::Builder::Spectra {
  RealFft fft;
  std::vector<Filter> filters;
  std::vector<float> window;
  int bandCount = 0;

  explicit Spectra(int fftSize, int frequency) : fft(fftSize), filters(LogFilters(fftSize, frequency)), window(fftSize) {
    bandCount = static_cast<int>(filters.size());
    for (int i = 0; i < fftSize; ++i) {
      window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / fftSize));
    }
  }
};

namespace {

// Hops whose spectra are taken together, the threads sharing them.
constexpr int64_t kBatchFrames = 2048;

}  // namespace

OnsetEnvelope::Builder::Builder(int frequency, int threads, int64_t expectedSamples)
    : frequency_(frequency), threads_(threads) {
  if (frequency < 1000) return;
  hop_ = std::max(1, static_cast<int>(std::lround(frequency / kFrameRate)));
  fftSize_ = std::max(256, 1 << static_cast<int>(std::lround(std::log2(kWindowSeconds * frequency))));
  spectra_ = std::make_unique<Spectra>(fftSize_, frequency);
  if (expectedSamples > 0) {
    const int64_t frames = (expectedSamples + hop_ - 1) / hop_;
    bands_.reserve(static_cast<size_t>(frames) * spectra_->bandCount);
    loudness_.reserve(static_cast<size_t>(frames));
  }
}

OnsetEnvelope::Builder::~Builder() = default;

void OnsetEnvelope::Builder::Feed(std::span<const float> mono) {
  if (!spectra_ || mono.empty()) return;
  samples_.insert(samples_.end(), mono.begin(), mono.end());
  total_ += static_cast<int64_t>(mono.size());
  // A hop's spectrum is taken once the samples its window reaches are in.
  const int64_t ready = total_ >= fftSize_ / 2 ? (total_ - fftSize_ / 2) / hop_ + 1 : 0;
  if (ready - nextFrame_ < kBatchFrames) return;
  ComputeFrames(ready);
  const int64_t keepFrom = std::max<int64_t>(samplesStart_, nextFrame_ * hop_ - fftSize_ / 2);
  samples_.erase(samples_.begin(), samples_.begin() + (keepFrom - samplesStart_));
  samplesStart_ = keepFrom;
}

void OnsetEnvelope::Builder::ComputeFrames(int64_t upto) {
  const int64_t from = nextFrame_;
  if (upto <= from) return;
  const Spectra& sp = *spectra_;
  const int bandCount = sp.bandCount;
  const int fftSize = fftSize_;
  bands_.resize(static_cast<size_t>(upto) * bandCount);
  loudness_.resize(static_cast<size_t>(upto));
  const int64_t samples = total_;
  const float* signal = samples_.data();
  const int64_t signalStart = samplesStart_;
  // Frames are independent, so threads take fixed ranges and the result does not depend
  // on their number.
  auto work = [&](int64_t first, int64_t last) {
    std::vector<float> in(fftSize);
    std::vector<std::complex<float>> spectrum(fftSize / 2 + 1), scratch(fftSize / 2);
    for (int64_t t = first; t < last; ++t) {
      const int64_t centre = t * hop_;
      const int64_t start = centre - fftSize / 2;
      double energy = 0.0;
      for (int i = 0; i < fftSize; ++i) {
        const int64_t at = start + i;
        const float v = (at >= 0 && at < samples) ? signal[at - signalStart] : 0.0f;
        in[i] = v * sp.window[i];
        energy += static_cast<double>(in[i]) * in[i];
      }
      loudness_[t] = static_cast<float>(std::sqrt(energy / fftSize));
      sp.fft.Forward(in, spectrum, scratch);
      float* row = &bands_[static_cast<size_t>(t) * bandCount];
      for (int b = 0; b < bandCount; ++b) {
        const Filter& f = sp.filters[b];
        float sum = 0.0f;
        for (size_t k = 0; k < f.weights.size(); ++k) {
          const std::complex<float> x = spectrum[f.first + k];
          sum += f.weights[k] * std::sqrt(x.real() * x.real() + x.imag() * x.imag());
        }
        row[b] = sum;
      }
    }
  };
  const int64_t frames = upto - from;
  const int count = static_cast<int>(std::clamp<int64_t>(threads_, 1, std::max<int64_t>(1, frames / 500)));
  std::vector<std::thread> workers;
  for (int i = 1; i < count; ++i) {
    workers.emplace_back(work, from + frames * i / count, from + frames * (i + 1) / count);
  }
  work(from, from + frames / count);
  for (std::thread& w : workers) w.join();
  nextFrame_ = upto;
}

OnsetEnvelope OnsetEnvelope::Builder::Finish() {
  OnsetEnvelope env;
  if (!spectra_ || total_ == 0) return env;
  const int frequency = frequency_;
  env.hop = hop_;
  env.frameRate = static_cast<double>(frequency) / env.hop;
  // A rise is measured over kFluxLag frames, and peaks about half of them after the sound starts.
  env.riseDelay = 0.5 * kFluxLag - 1.0;
  const int fftSize = fftSize_;
  const int frames = static_cast<int>((total_ + env.hop - 1) / env.hop);
  if (frames < 2 * kFluxLag + 1) return env;
  ComputeFrames(frames);
  samples_ = {};
  const std::vector<Filter>& filters = spectra_->filters;
  const int bandCount = spectra_->bandCount;
  std::vector<float>& bands = bands_;
  std::vector<float>& loudness = loudness_;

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
  // The band levels are done with: the beat search that follows has their room.
  bands_ = {};
  loudness_ = {};
  env.full = Normalise(flux, env.frameRate);
  env.bass = Normalise(bass, env.frameRate);
  for (int t = 0; t < frames; ++t) {
    env.strength[t] = static_cast<float>((1.0 - kBassShare) * env.full[t] + kBassShare * env.bass[t]);
  }
  return env;
}


}  // namespace tovo
