#include "analysis/LearnedBeats.h"

#include <algorithm>
#include <cmath>

#include "analysis/BeatActivation.h"
#include "analysis/LogMelFrames.h"
#include "analysis/BeatDecoder.h"
#include "analysis/TempoPrior.h"

namespace tovo {

namespace {

constexpr int kNear = 2;          // frames either side of a beat searched for its peak
constexpr double kEndShare = 0.5; // below this share of the weak level, a beat at an end is none
constexpr int kPulseSlack = 2;    // frames of drift allowed in the pulse measure
constexpr double kClearPulse = 0.4;  // autocorrelation at the beat of a plainly steady song

// How regular the activation is at the beat interval: its autocorrelation there (the mean
// taken away), near 0 for peaks at random times, near 1 for a steady pulse.
double Pulse(std::span<const float> a, int from, int to, int interval) {
  double mean = 0.0;
  for (int t = from; t < to; ++t) mean += a[t];
  mean /= std::max(1, to - from);
  auto correlation = [&](int lag) {
    double sum = 0.0;
    for (int t = from + lag; t < to; ++t) sum += (a[t] - mean) * (a[t - lag] - mean);
    return sum / std::max(1, to - from - lag);
  };
  const double zero = correlation(0);
  if (zero <= 0.0) return 0.0;
  double pulse = 0.0;
  for (int d = -kPulseSlack; d <= kPulseSlack; ++d) pulse = std::max(pulse, correlation(interval + d) / zero);
  return pulse;
}

float PeakNear(std::span<const float> a, int t) {
  float best = 0.0f;
  for (int d = std::max(0, t - kNear); d <= std::min(static_cast<int>(a.size()) - 1, t + kNear); ++d) {
    best = std::max(best, a[d]);
  }
  return best;
}

// The peak the beat sits on, between frames.
double PeakTime(std::span<const float> a, int t) {
  const int frames = static_cast<int>(a.size());
  int peak = t;
  for (int d = std::max(0, t - kNear); d <= std::min(frames - 1, t + kNear); ++d) {
    if (a[d] > a[peak]) peak = d;
  }
  double at = peak;
  if (peak > 0 && peak + 1 < frames) {
    const double l = a[peak - 1], m = a[peak], r = a[peak + 1];
    const double bend = l - 2.0 * m + r;
    if (bend < 0.0) at += std::clamp(0.5 * (l - r) / bend, -0.5, 0.5);
  }
  return at;
}

}  // namespace

BeatTrack LearnedBeats::Decode(std::span<const float> activation, double frameRate) {
  BeatTrack track;
  if (activation.empty() || frameRate <= 0.0) return track;
  const TempoPrior prior = TempoPrior::Estimate(activation, frameRate);
  std::vector<int> beats = BeatDecoder::Decode(activation, prior, kWeakActivation);
  // The decoder carries the pulse through silence: none before the music or after it.
  const float end = static_cast<float>(kEndShare * kWeakActivation);
  while (!beats.empty() && PeakNear(activation, beats.back()) < end) beats.pop_back();
  while (!beats.empty() && PeakNear(activation, beats.front()) < end) beats.erase(beats.begin());
  if (beats.size() < 2) return track;

  // How sure the beats are: how far the activation at each beat stands above the
  // activation half-way to the next, which is as high as at the beat in noise or in music
  // without a pulse; and how regularly the activation repeats at the beat interval, which
  // it does not for sounds at random times.
  double sure = 0.0;
  for (size_t i = 0; i < beats.size(); ++i) {
    const int t = beats[i];
    const int gap = i + 1 < beats.size() ? beats[i + 1] - t : t - beats[i - 1];
    const double between = PeakNear(activation, std::min(static_cast<int>(activation.size()) - 1, t + gap / 2));
    sure += std::clamp((PeakNear(activation, t) - between) / kSureActivation, 0.0, 1.0);
    const double at = PeakTime(activation, t) / frameRate;
    if (track.beats.empty() || at > track.beats.back()) track.beats.push_back(at);
  }
  std::vector<int> frameGaps;
  for (size_t i = 1; i < beats.size(); ++i) frameGaps.push_back(beats[i] - beats[i - 1]);
  std::nth_element(frameGaps.begin(), frameGaps.begin() + frameGaps.size() / 2, frameGaps.end());
  const double pulse = Pulse(activation, beats.front(), beats.back() + 1, frameGaps[frameGaps.size() / 2]);
  const double span = static_cast<double>(beats.back() - beats.front()) / activation.size();
  track.confidence = std::clamp(std::min(1.0, pulse / kClearPulse) * sure / beats.size() * std::min(1.0, 1.25 * span),
                                0.0, 1.0);
  std::vector<double> gaps;
  for (size_t i = 1; i < track.beats.size(); ++i) gaps.push_back(track.beats[i] - track.beats[i - 1]);
  std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
  track.bpm = 60.0 / gaps[gaps.size() / 2];
  return track;
}

std::optional<BeatTrack> LearnedBeats::Track(std::span<const float> mono, int frequency, int threads) {
  const BeatActivation* net = BeatActivation::Shipped();
  if (!net) return std::nullopt;
  const LogMelFrames frames = LogMelFrames::Compute(mono, frequency, threads);
  const std::vector<float> activation = net->Compute(frames);
  return Decode(activation, frames.frameRate);
}

}  // namespace tovo
