#include "analysis/TempoPrior.h"

#include <algorithm>
#include <cmath>

namespace tovo {

namespace {

constexpr double kCentreBpm = 120.0;
constexpr double kSpreadOctaves = 0.9;  // width of the log-normal prior
constexpr int kMultiples = 4;           // repeats of an interval that are scored
// Weight of each repeat in an interval's score. Two intervals are also one interval of
// the half tempo, so that repeat says least about which of the two is the beat; four
// (a bar of four beats, or two of two) says most, since the bar of the half tempo would
// lie at eight. Without this a song of soft notes on every beat and a chord on every
// other one is taken at half its tempo.
constexpr double kMultipleWeight[kMultiples] = {1.0, 0.5, 1.0, 1.5};
constexpr double kFloor = 0.25;         // weight left to intervals the onsets do not favour

}  // namespace

TempoPrior TempoPrior::Estimate(std::span<const float> strength, double frameRate, double minBpm, double maxBpm) {
  TempoPrior prior;
  prior.frameRate = frameRate;
  prior.minInterval = std::max(2, static_cast<int>(std::ceil(60.0 * frameRate / maxBpm)));
  prior.maxInterval = std::max(prior.minInterval, static_cast<int>(std::floor(60.0 * frameRate / minBpm)));
  const int count = prior.maxInterval - prior.minInterval + 1;
  prior.logWeight.assign(count, 0.0);
  prior.bestInterval = static_cast<int>(std::lround(60.0 * frameRate / kCentreBpm));

  const int n = static_cast<int>(strength.size());
  const int maxLag = kMultiples * prior.maxInterval + kMultiples;
  if (n <= maxLag) {
    for (int i = 0; i < count; ++i) {
      const double octaves = std::log2(60.0 * frameRate / (prior.minInterval + i) / kCentreBpm);
      prior.logWeight[i] = -0.5 * octaves * octaves / (kSpreadOctaves * kSpreadOctaves);
    }
    return prior;
  }
  double mean = 0.0;
  for (float v : strength) mean += v;
  mean /= n;
  std::vector<float> centred(n);
  for (int i = 0; i < n; ++i) centred[i] = static_cast<float>(strength[i] - mean);
  std::vector<double> acf(maxLag + 1, 0.0);
  for (int lag = 0; lag <= maxLag; ++lag) {
    double sum = 0.0;
    for (int i = lag; i < n; ++i) sum += static_cast<double>(centred[i]) * centred[i - lag];
    acf[lag] = sum / (n - lag);
  }
  if (acf[0] <= 0.0) return prior;

  std::vector<double> score(count, 0.0);
  double best = 0.0;
  for (int i = 0; i < count; ++i) {
    const int tau = prior.minInterval + i;
    double sum = 0.0, weights = 0.0;
    for (int m = 1; m <= kMultiples; ++m) {
      // A little slack at each multiple, for drifting tempo.
      double peak = acf[m * tau];
      for (int d = 1; d <= m / 2; ++d) peak = std::max({peak, acf[m * tau - d], acf[m * tau + d]});
      sum += kMultipleWeight[m - 1] * peak;
      weights += kMultipleWeight[m - 1];
    }
    const double octaves = std::log2(60.0 * frameRate / tau / kCentreBpm);
    const double w = std::exp(-0.5 * octaves * octaves / (kSpreadOctaves * kSpreadOctaves));
    score[i] = std::max(0.0, sum / (weights * acf[0])) * w;
    if (score[i] > best) {
      best = score[i];
      prior.bestInterval = tau;
    }
  }
  for (int i = 0; i < count; ++i) {
    prior.logWeight[i] = best > 0.0 ? std::log(score[i] / best + kFloor) - std::log(1.0 + kFloor) : 0.0;
  }
  return prior;
}

}  // namespace tovo
