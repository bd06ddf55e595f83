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
// Nor one at an end below this share of the song's typical beat: the network, hearing the
// bars around, still expects a beat or two in the ring-out after the last note.
constexpr double kEndOfTypical = 0.6;
constexpr int kPulseSlack = 2;    // frames of drift allowed in the pulse measure
constexpr double kClearPulse = 0.4;  // autocorrelation at the beat of a plainly steady song
// The tempo range searched: the network marks the beat itself, not every onset, so a slow
// ballad and a fast swing can be told from their half and double.
constexpr double kSlowestBpm = 55.0;
constexpr double kFastestBpm = 215.0;
// The share of the song-wide tempo prior the decoder pays: the activation marks the beat
// itself, and the full prior, paid at every beat, holds the song's first tempo across a
// step to another (76 to 101 bpm, 120 to 80).
constexpr double kPriorShare = 0.5;
// Beats found at twice the song's tempo: every other one far weaker than those between
// (at most this share of them), the network hearing the "and" as a lesser beat.
constexpr double kHalfShare = 0.45;
// Beats found at half the song's tempo: the activation half-way between them nearly as
// high as at them (at least this share).
constexpr double kDoubleShare = 0.7;
constexpr size_t kLevelBeats = 8;  // fewest beats a level is judged on
// The bass (kicks and bass notes) settles what the activation leaves open. On every other
// beat found, four in five at least kBassOnBeat of its mean there, and on the beats between
// at most kBassBetween of it: a song of half that tempo with its "and" heard as beats. On
// one beat in eight found and on no other (at most kBassAbsent of it): a bar of eight
// beats, which is a bar of four at half the tempo.
constexpr double kBassOnBeat = 0.5;
constexpr double kBassBetween = 0.3;
constexpr double kBassAbsent = 0.15;
constexpr size_t kBarBeats = 32;  // fewest beats the bars are judged on
// The bass is heard only where the network hears every other beat a little less (at most
// this share of the others): where it hears all alike, they are all beats.
constexpr double kBassDoubt = 0.93;
constexpr double kSlowestHalf = TempoPrior::kMinBpm;  // no song's beat is slower than this
constexpr double kBassHz = 200.0;  // the bands of kicks and bass notes
constexpr float kSoundLevel = 0.02f;  // mean log-mel level of a frame that holds any sound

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

// The mean activation at the given frames.
double MeanAt(std::span<const float> a, const std::vector<int>& at) {
  double sum = 0.0;
  for (int t : at) sum += PeakNear(a, t);
  return at.empty() ? 0.0 : sum / at.size();
}

// Whether the bass says the beats found are twice the song's tempo (see kBassOnBeat).
bool BassHalves(std::span<const float> bass, const std::vector<int>& beats) {
  if (bass.empty() || beats.size() < kLevelBeats) return false;
  std::vector<float> level[2];
  for (size_t i = 0; i < beats.size(); ++i) level[i % 2].push_back(PeakNear(bass, beats[i]));
  double mean[2] = {};
  for (int p = 0; p < 2; ++p) {
    for (float v : level[p]) mean[p] += v;
    mean[p] /= level[p].size();
  }
  const int strong = mean[1] > mean[0] ? 1 : 0;
  if (mean[strong] <= 0.0 || mean[1 - strong] > kBassBetween * mean[strong]) return false;
  std::vector<float>& on = level[strong];
  std::nth_element(on.begin(), on.begin() + on.size() / 5, on.end());
  if (on[on.size() / 5] >= kBassOnBeat * mean[strong]) return true;
  if (beats.size() < kBarBeats) return false;
  double bar[8] = {};
  int count[8] = {};
  for (size_t i = 0; i < beats.size(); ++i) {
    bar[i % 8] += PeakNear(bass, beats[i]);
    ++count[i % 8];
  }
  int top = 0;
  for (int k = 0; k < 8; ++k) {
    bar[k] /= count[k];
    if (bar[k] > bar[top]) top = k;
  }
  for (int k = 0; k < 8; ++k) {
    if (k != top && bar[k] > kBassAbsent * bar[top]) return false;
  }
  return bar[top] > 0.0;
}

// The beats at the song's own level: the decoder weighs the activation's peaks, but where
// the network hears the "and" as a weaker beat it may still take both; where it hears a
// beat between every two found, the song is twice as quick. Of every other beat, the ones
// the network hears more strongly are the beats.
std::vector<int> SettleLevel(std::span<const float> a, std::span<const float> bass, std::vector<int> beats,
                             double frameRate) {
  if (beats.size() < kLevelBeats) return beats;
  std::vector<int> gaps;
  for (size_t i = 1; i < beats.size(); ++i) gaps.push_back(beats[i] - beats[i - 1]);
  std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
  const double bpm = 60.0 * frameRate / gaps[gaps.size() / 2];
  std::vector<int> every[2];
  for (size_t i = 0; i < beats.size(); ++i) every[i % 2].push_back(beats[i]);
  const double first = MeanAt(a, every[0]), second = MeanAt(a, every[1]);
  const double weaker = std::min(first, second) / std::max(1e-9, std::max(first, second));
  if ((bpm / 2.0 >= kSlowestBpm && weaker < kHalfShare) ||
      (bpm / 2.0 >= kSlowestHalf && weaker < kBassDoubt && BassHalves(bass, beats))) {
    return std::move(every[first >= second ? 0 : 1]);
  }
  std::vector<int> between;
  for (size_t i = 1; i < beats.size(); ++i) between.push_back((beats[i - 1] + beats[i]) / 2);
  if (bpm * 2.0 <= kFastestBpm && MeanAt(a, between) >= kDoubleShare * MeanAt(a, beats)) {
    std::vector<int> both;
    for (size_t i = 0; i < beats.size(); ++i) {
      both.push_back(beats[i]);
      if (i < between.size()) both.push_back(between[i]);
    }
    return both;
  }
  return beats;
}

}  // namespace

BeatTrack LearnedBeats::Decode(std::span<const float> activation, double frameRate, std::span<const float> bass) {
  BeatTrack track;
  if (activation.empty() || frameRate <= 0.0) return track;
  const TempoPrior prior = TempoPrior::Estimate(activation, frameRate, kSlowestBpm, kFastestBpm);
  std::vector<int> beats =
      SettleLevel(activation, bass, BeatDecoder::Decode(activation, prior, kWeakActivation, kPriorShare), frameRate);
  // The decoder carries the pulse through silence: none before the music or after it.
  std::vector<float> peaks;
  for (int t : beats) peaks.push_back(PeakNear(activation, t));
  float end = static_cast<float>(kEndShare * kWeakActivation);
  if (!peaks.empty()) {
    std::nth_element(peaks.begin(), peaks.begin() + peaks.size() / 2, peaks.end());
    end = std::max(end, static_cast<float>(kEndOfTypical * peaks[peaks.size() / 2]));
  }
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
  std::vector<float> activation = net->Compute(frames);
  // The network hears the bars around a frame, so it expects beats in the silence before
  // the music and after it: none where there is no sound at all.
  const int n = frames.frames, bands = LogMelFrames::kBands;
  for (int t = 0; t < n && t < static_cast<int>(activation.size()); ++t) {
    float level = 0.0f;
    for (int b = 0; b < bands; ++b) level += frames.values[static_cast<size_t>(t) * bands + b];
    if (level < kSoundLevel * bands) activation[t] = 0.0f;
  }
  // The rise of the bass bands over the two frames before, in magnitude rather than in
  // its log, so a soft kick stays well below a bass note: kicks and bass notes.
  int low = 0;
  while (low < bands && LogMelFrames::BandCentreHz(low, frequency) < kBassHz) ++low;
  std::vector<float> bass(activation.size(), 0.0f);
  for (int t = 2; t < n && t < static_cast<int>(bass.size()); ++t) {
    float rise = 0.0f;
    for (int b = 0; b < low; ++b) {
      const float* v = frames.values.data() + b;
      const float before = std::max(v[static_cast<size_t>(t - 1) * bands], v[static_cast<size_t>(t - 2) * bands]);
      rise += std::max(0.0f, std::expm1(v[static_cast<size_t>(t) * bands]) - std::expm1(before));
    }
    bass[t] = rise / std::max(1, low);
  }
  return Decode(activation, frames.frameRate, bass);
}

}  // namespace tovo
