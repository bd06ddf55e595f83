#include "analysis/BeatDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tovo {

namespace {

constexpr double kTempoChange = 100.0;   // how dearly the interval changes from beat to beat
// A slow song's beats lie further apart: a drift of a given share of its tempo per second
// changes each interval by more, and its onsets speak fewer times a second. Slower than
// this, a change of interval costs less, by the square of the beat rate's share of this
// tempo's. The normalisation (below) stays that of the unscaled costs, so the balance
// between a tempo and its double is as it was.
constexpr double kLooseBelowBpm = 120.0;
constexpr double kMaxChange = 1.55;      // largest ratio of neighbouring intervals (120 to 80 bpm is 1.5)
// A sudden change of tempo (a new section) costs no more than this, however large: as
// much as a gradual change of an eighth of the tempo in one beat.
constexpr double kSuddenChange = 12.5;
constexpr double kEpsilon = 0.05;        // keeps a beat on silence costly but finite
constexpr int kNear = 2;                 // frames either side of a beat searched for its onset
// Each interval's ways on are normalised to one, and a beat pays that normalisation. With
// intervals in whole frames a quick tempo has fewer neighbours within reach, so the full
// normalisation would make its beats cheaper, and slow songs would drift to twice their
// tempo; only this share of it is paid.
constexpr double kNormalisationShare = 0.4;
constexpr double kNone = -std::numeric_limits<double>::infinity();

}  // namespace

std::vector<int> BeatDecoder::Decode(std::span<const float> strength, const TempoPrior& prior,
                                     double weakOnset, double priorWeight) {
  const int frames = static_cast<int>(strength.size());
  const int lo = prior.minInterval, count = prior.maxInterval - prior.minInterval + 1;
  if (count < 1 || frames < 2 * prior.maxInterval) return {};

  // log p(next interval | interval): exponential in the relative change up to the cost of
  // a sudden change, normalised per interval. Per next interval: the near intervals that
  // lead to it, each at its own cost, and the far ones on either side, all at the sudden
  // change's cost.
  auto cost = [&](int from, int to, double looseness) {
    const double r = static_cast<double>(lo + to) / (lo + from);
    if (r > kMaxChange || r < 1.0 / kMaxChange) return kNone;
    return -std::min(kSuddenChange, kTempoChange * looseness * std::abs(r - 1.0));
  };
  // Slower than kLooseBelowBpm, a change costs less by the square of the beat rate's share.
  const double looseInterval = 60.0 * prior.frameRate / kLooseBelowBpm;
  std::vector<double> looseness(count);
  for (int i = 0; i < count; ++i) looseness[i] = std::pow(std::min(1.0, looseInterval / (lo + i)), 2.0);
  auto change = [&](int from, int to) { return cost(from, to, looseness[from]); };
  std::vector<double> normCost(count, 0.0);
  for (int from = 0; from < count; ++from) {
    double norm = 0.0;
    for (int to = 0; to < count; ++to) norm += std::exp(cost(from, to, 1.0));
    normCost[from] = kNormalisationShare * std::log(norm);
  }
  // Intervals are increasing, so those leading to `to` from farther off come first (a
  // quicker tempo before) and last (a slower one after).
  std::vector<int> farFirst(count), nearFirst(count), nearLast(count), farLast(count);
  std::vector<std::vector<double>> trans(count);
  for (int to = 0; to < count; ++to) {
    farFirst[to] = nearFirst[to] = count;
    nearLast[to] = farLast[to] = -1;
    for (int from = 0; from < count; ++from) {
      const double c = change(from, to);
      if (c == kNone) continue;
      farFirst[to] = std::min(farFirst[to], from);
      farLast[to] = std::max(farLast[to], from);
      if (c > -kSuddenChange) {
        nearFirst[to] = std::min(nearFirst[to], from);
        nearLast[to] = std::max(nearLast[to], from);
      }
    }
    for (int from = nearFirst[to]; from <= nearLast[to]; ++from) {
      trans[to].push_back(change(from, to) - normCost[from]);
    }
  }
  // The best interval to leave over any range, in O(1) from a table of the best over
  // every power-of-two span.
  int levels = 1;
  while ((1 << levels) <= count) ++levels;
  std::vector<std::vector<int16_t>> bestOver(levels, std::vector<int16_t>(count));
  std::vector<double> away(count);
  auto better = [&](int16_t a, int16_t b) { return away[b] > away[a] ? b : a; };
  auto bestIn = [&](int first, int last) -> int {
    if (first > last) return -1;
    int level = 0;
    while ((2 << level) <= last - first + 1) ++level;
    return better(bestOver[level][first], bestOver[level][last - (1 << level) + 1]);
  };

  // Each interval's positions in a ring: shifting the origin moves every position on by one.
  std::vector<std::vector<double>> score(count);
  std::vector<int> origin(count, 0);
  for (int i = 0; i < count; ++i) score[i].assign(lo + i, -std::log(static_cast<double>(lo + i)));
  std::vector<int16_t> back(static_cast<size_t>(frames) * count, -1);
  // The prior is paid per second of beats, not per beat, so that it does not favour
  // slow tempi merely because they have fewer beats.
  std::vector<double> priorCost(count);
  for (int i = 0; i < count; ++i) {
    priorCost[i] = priorWeight * prior.logWeight[i] * (lo + i) / (0.5 * prior.frameRate);
  }
  std::vector<double> arrive(count), leave(count);
  std::vector<float> near(frames, 0.0f);
  for (int t = 0; t < frames; ++t) {
    for (int d = std::max(0, t - kNear); d <= std::min(frames - 1, t + kNear); ++d) {
      near[t] = std::max(near[t], strength[d]);
    }
  }

  for (int t = 0; t < frames; ++t) {
    if (t > 0) {
      for (int f = 0; f < count; ++f) {
        const int tau = lo + f;
        leave[f] = score[f][(origin[f] + tau - 1) % tau];
      }
      for (int f = 0; f < count; ++f) {
        away[f] = leave[f] - normCost[f];
        bestOver[0][f] = static_cast<int16_t>(f);
      }
      for (int level = 1; level < levels; ++level) {
        for (int f = 0; f + (1 << level) <= count; ++f) {
          bestOver[level][f] = better(bestOver[level - 1][f], bestOver[level - 1][f + (1 << (level - 1))]);
        }
      }
      for (int to = 0; to < count; ++to) {
        double best = kNone;
        int16_t from = -1;
        const double* row = trans[to].data() - nearFirst[to];
        for (int f = nearFirst[to]; f <= nearLast[to]; ++f) {
          const double s = leave[f] + row[f];
          if (s > best) {
            best = s;
            from = static_cast<int16_t>(f);
          }
        }
        for (const int f : {bestIn(farFirst[to], nearFirst[to] - 1), bestIn(nearLast[to] + 1, farLast[to])}) {
          if (f >= 0 && away[f] - kSuddenChange > best) {
            best = away[f] - kSuddenChange;
            from = static_cast<int16_t>(f);
          }
        }
        arrive[to] = best + priorCost[to];
        back[static_cast<size_t>(t) * count + to] = from;
      }
      for (int i = 0; i < count; ++i) {
        const int tau = lo + i;
        origin[i] = (origin[i] + tau - 1) % tau;
        score[i][origin[i]] = arrive[i];
      }
    }
    // Only a beat sees the onset strength (the strongest within a few frames): an onset
    // weaker than weakOnset speaks against a beat there, a stronger one for it.
    const double gain = std::log(near[t] + kEpsilon) - std::log(weakOnset);
    for (int i = 0; i < count; ++i) score[i][origin[i]] += gain;
  }

  // The best final state, then back along the path.
  int interval = 0, phase = 0;
  double best = kNone;
  for (int i = 0; i < count; ++i) {
    const int tau = lo + i;
    for (int p = 0; p < tau; ++p) {
      const double s = score[i][(origin[i] + p) % tau];
      if (s > best) {
        best = s;
        interval = i;
        phase = p;
      }
    }
  }
  std::vector<int> beats;
  for (int t = frames - 1; t >= 0; --t) {
    if (phase == 0) {
      beats.push_back(t);
      if (t == 0) break;
      const int from = back[static_cast<size_t>(t) * count + interval];
      if (from < 0) break;
      interval = from;
      phase = lo + interval - 1;
    } else {
      --phase;
    }
  }
  std::reverse(beats.begin(), beats.end());
  return beats;
}

}  // namespace tovo
