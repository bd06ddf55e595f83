/*
 * Estimates one steady tempo for a whole song and lays an even grid of beat times over it. The
 * samples become one loudness value per short frame, then the rises between frames, and both the
 * tempo search and the phase search read those rises. Input that is too short, or has no rises,
 * gives back the default BeatTrack.
 */
#include "data/BeatTracker.h"

#include <algorithm>
#include <cmath>

namespace tovo {

std::atomic<int> BeatTracker::threadCount{0};

BeatTrack BeatTracker::Track(const engine::AudioClip& clip) {
  return Track(clip.data(), clip.channels(), clip.frequency());
}

// A first, simple tracker: a 10 ms energy-rise envelope, one tempo from its
// autocorrelation, and evenly spaced beats at the best phase.
BeatTrack BeatTracker::Track(std::span<const float> interleaved, int channels, int frequency) {
  BeatTrack track;
  if (channels < 1 || frequency < 1000) return track;
  const size_t frames = interleaved.size() / static_cast<size_t>(channels);
  const size_t hop = static_cast<size_t>(frequency / 100);
  const size_t n = frames / hop;
  // At 44100 Hz a hop is 441 samples, so 400 frames are about four seconds.
  if (n < 400) return track;

  std::vector<double> energy(n, 0.0);
  for (size_t k = 0; k < n; ++k) {
    double sum = 0.0;
    for (size_t f = k * hop; f < (k + 1) * hop; ++f) {
      double m = 0.0;
      for (int c = 0; c < channels; ++c) m += interleaved[f * channels + c];
      m /= channels;
      sum += m * m;
    }
    // The logarithm keeps loud passages from drowning out rises in quiet ones; silence gives
    // exactly 0.
    energy[k] = std::log1p(1000.0 * sum / static_cast<double>(hop));
  }
  std::vector<double> onset(n, 0.0);
  for (size_t k = 1; k < n; ++k) onset[k] = std::max(0.0, energy[k] - energy[k - 1]);

  const int minLag = 30, maxLag = 100;  // 200 .. 60 bpm at 100 frames per second
  double bestScore = 0.0, zeroLag = 0.0;
  int bestLag = 0;
  for (size_t k = 0; k < n; ++k) zeroLag += onset[k] * onset[k];
  for (int lag = minLag; lag <= maxLag; ++lag) {
    double acf = 0.0;
    for (size_t k = lag; k < n; ++k) acf += onset[k] * onset[k - lag];
    const double bpm = 6000.0 / lag;
    const double octaves = std::log2(bpm / 120.0);
    // Favours tempos near 120 bpm: lag 50 is 120 bpm with weight 1, while lag 100 is 60 bpm, one
    // octave down, with weight about 0.54.
    const double score = acf * std::exp(-0.5 * octaves * octaves / (0.9 * 0.9));
    if (score > bestScore) {
      bestScore = score;
      bestLag = lag;
    }
  }
  if (bestLag == 0 || zeroLag <= 0.0) return track;

  int bestPhase = 0;
  double bestPhaseSum = -1.0;
  for (int phase = 0; phase < bestLag; ++phase) {
    double sum = 0.0;
    for (size_t k = phase; k < n; k += bestLag) sum += onset[k];
    if (sum > bestPhaseSum) {
      bestPhaseSum = sum;
      bestPhase = phase;
    }
  }
  // Times use the real hop length, so rounding in the hop does not build up as drift.
  for (size_t k = bestPhase; k < n; k += bestLag) track.beats.push_back(k * hop / double(frequency));
  track.bpm = 6000.0 / bestLag;
  track.confidence = std::clamp(bestScore / zeroLag, 0.0, 1.0);
  return track;
}

}  // namespace tovo
