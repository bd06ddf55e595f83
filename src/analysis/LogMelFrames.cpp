#include "analysis/LogMelFrames.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <thread>

#include "analysis/RealFft.h"

namespace tovo {

namespace {

constexpr double kWindowSeconds = 0.04;  // the spectrum window, rounded up to a power of two
constexpr double kLevelScale = 1000.0;   // log(1 + kLevelScale x) of a band's mean magnitude

double Mel(double hz) { return 2595.0 * std::log10(1.0 + hz / 700.0); }
double Hz(double mel) { return 700.0 * (std::pow(10.0, mel / 2595.0) - 1.0); }

struct Band {
  int first = 0;
  std::vector<float> weights;  // sums to one, so a band is a mean of magnitudes
};

// Triangles evenly spaced in mel, weighed at each bin's frequency; a band narrower than
// a bin takes the bin nearest its centre.
std::vector<Band> MelBands(int fftSize, int frequency) {
  const double high = std::min(LogMelFrames::kHighHz, 0.45 * frequency);
  const double binHz = static_cast<double>(frequency) / fftSize;
  const int bins = fftSize / 2 + 1;
  const double lo = Mel(LogMelFrames::kLowHz), step = (Mel(high) - lo) / (LogMelFrames::kBands + 1);
  std::vector<Band> bands(LogMelFrames::kBands);
  for (int b = 0; b < LogMelFrames::kBands; ++b) {
    const double left = Hz(lo + b * step), centre = Hz(lo + (b + 1) * step), right = Hz(lo + (b + 2) * step);
    const int first = std::max(0, static_cast<int>(std::ceil(left / binHz)));
    const int last = std::min(bins - 1, static_cast<int>(std::floor(right / binHz)));
    Band& band = bands[b];
    double sum = 0.0;
    for (int k = first; k <= last; ++k) {
      const double hz = k * binHz;
      const double w = hz <= centre ? (hz - left) / (centre - left) : (right - hz) / (right - centre);
      band.weights.push_back(static_cast<float>(std::max(0.0, w)));
      sum += band.weights.back();
    }
    band.first = first;
    if (sum <= 1e-6) {
      band.first = std::clamp(static_cast<int>(std::lround(centre / binHz)), 0, bins - 1);
      band.weights.assign(1, 1.0f);
    } else {
      for (float& w : band.weights) w = static_cast<float>(w / sum);
    }
  }
  return bands;
}

}  // namespace

double LogMelFrames::BandCentreHz(int band, int frequency) {
  const double high = std::min(kHighHz, 0.45 * frequency);
  const double lo = Mel(kLowHz), step = (Mel(high) - lo) / (kBands + 1);
  return Hz(lo + (band + 1) * step);
}

LogMelFrames LogMelFrames::Compute(std::span<const float> mono, int frequency, int threads) {
  LogMelFrames out;
  if (frequency < 1000) return out;
  out.hop = std::max(1, static_cast<int>(std::lround(frequency / kFrameRate)));
  out.frameRate = static_cast<double>(frequency) / out.hop;
  out.frames = static_cast<int>((mono.size() + out.hop - 1) / out.hop);
  if (out.frames == 0) return out;
  int size = 1;
  while (size < kWindowSeconds * frequency) size *= 2;
  const RealFft fft(size);
  const std::vector<Band> bands = MelBands(size, frequency);

  // A Hann window, with the magnitudes scaled so that a full-scale sine reads about 1.
  std::vector<float> window(size);
  double windowSum = 0.0;
  for (int i = 0; i < size; ++i) {
    window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / size));
    windowSum += window[i];
  }
  const float scale = static_cast<float>(2.0 / windowSum);

  out.values.assign(static_cast<size_t>(out.frames) * kBands, 0.0f);
  const int64_t count = static_cast<int64_t>(mono.size());
  // Each thread takes its own run of frames, with buffers of its own.
  auto run = [&](int from, int to) {
    std::vector<float> frame(size), magnitude(size / 2 + 1);
    std::vector<std::complex<float>> spectrum(size / 2 + 1), scratch(size / 2);
    for (int t = from; t < to; ++t) {
      const int64_t start = static_cast<int64_t>(t) * out.hop - size / 2;
      for (int i = 0; i < size; ++i) {
        const int64_t at = start + i;
        frame[i] = at >= 0 && at < count ? mono[at] * window[i] : 0.0f;
      }
      fft.Forward(frame, spectrum, scratch);
      // The plain root of the squares: std::abs guards against an overflow that samples
      // within -1..1 never come near, at several times the cost.
      for (size_t k = 0; k < magnitude.size(); ++k) magnitude[k] = std::sqrt(std::norm(spectrum[k])) * scale;
      float* row = out.values.data() + static_cast<size_t>(t) * kBands;
      for (int b = 0; b < kBands; ++b) {
        const Band& band = bands[b];
        float sum = 0.0f;
        for (size_t k = 0; k < band.weights.size(); ++k) sum += band.weights[k] * magnitude[band.first + k];
        row[b] = std::log1p(static_cast<float>(kLevelScale) * sum);
      }
    }
  };
  const int parts = std::clamp(threads, 1, std::max(1, out.frames / 500));
  std::vector<std::thread> helpers;
  for (int p = 1; p < parts; ++p) {
    helpers.emplace_back(run, static_cast<int>(static_cast<int64_t>(out.frames) * p / parts),
                         static_cast<int>(static_cast<int64_t>(out.frames) * (p + 1) / parts));
  }
  run(0, static_cast<int>(out.frames / parts));
  for (std::thread& h : helpers) h.join();
  return out;
}

}  // namespace tovo
